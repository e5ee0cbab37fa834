#include "whole_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace whole_run {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

fs::path Runs() { return ORDPLAN_RUNS_DIR; }

std::string FailureMessage(const std::string& module, const std::string& kind,
                           const std::string& message) {
  return "Exception " + kind + " in module " + module + " at ########.\r\n" + message + ".\r\n\r\n";
}

pid_t Start(const std::vector<std::string>& command, const fs::path& dir, const Streams& streams,
            const std::function<void()>& prepare) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(125);
    if (streams.input >= 0) ::dup2(streams.input, 0);
    if (streams.output >= 0) ::dup2(streams.output, 1);
    if (streams.error >= 0) ::dup2(streams.error, 2);
    if (prepare) prepare();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(126);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunDirectory::RunDirectory(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  path_ = ::mkdtemp(pattern.data());
}

namespace {

// SHA-256 over bytes given in pieces of any size.
class Sha256Hasher {
 public:
  void Add(const char* bytes, std::size_t size) {
    length_ += size;
    while (size > 0) {
      const std::size_t part = std::min(size, sizeof block_ - filled_);
      std::memcpy(block_ + filled_, bytes, part);
      filled_ += part;
      bytes += part;
      size -= part;
      if (filled_ == sizeof block_) {
        Compress();
        filled_ = 0;
      }
    }
  }

  // The digest in lower-case hexadecimal; the hasher is used up.
  std::string Finish() {
    const std::uint64_t bits = length_ * 8;
    const char one = static_cast<char>(0x80), zero = 0;
    Add(&one, 1);
    while (filled_ != 56) Add(&zero, 1);
    char end[8];
    for (int i = 0; i < 8; ++i) end[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    Add(end, 8);
    std::string hex;
    for (const std::uint32_t word : h_) {
      char part[9];
      std::snprintf(part, sizeof part, "%08x", word);
      hex += part;
    }
    return hex;
  }

 private:
  static std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  void Compress() {
    static constexpr std::uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int j = 0; j < 4; ++j) w[i] = w[i] << 8 | block_[4 * i + j];
    }
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                  hh = h_[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          hh + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      const std::uint32_t t2 =
          (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const std::uint32_t add[8] = {a, b, c, d, e, f, g, hh};
    for (int i = 0; i < 8; ++i) h_[i] += add[i];
  }

  std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64];
  std::size_t filled_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

std::string Sha256(const std::string& bytes) {
  Sha256Hasher hasher;
  hasher.Add(bytes.data(), bytes.size());
  return hasher.Finish();
}

std::string Sha256OfFile(const fs::path& path, std::uintmax_t& size) {
  std::ifstream in(path, std::ios::binary);
  Sha256Hasher hasher;
  std::vector<char> buffer(std::size_t{1} << 20);
  size = 0;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    hasher.Add(buffer.data(), got);
    size += got;
  }
  return hasher.Finish();
}

RunDirectory::~RunDirectory() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, ignored);
  fs::remove_all(path_, ignored);
}

Outcome RunDirectory::RunCommand(const std::vector<std::string>& command, int input,
                                 const std::function<void()>& prepare) const {
  const fs::path out = path_.parent_path() / (path_.filename().string() + ".out");
  const fs::path err = path_.parent_path() / (path_.filename().string() + ".err");
  const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t child = Start(command, path_, {input, output, error}, prepare);
  ::close(output);
  ::close(error);
  Outcome outcome;
  outcome.exitCode = Wait(child);
  outcome.standardOutput = ReadFile(out);
  outcome.standardError =
      std::regex_replace(ReadFile(err), std::regex(" at [0-9A-F]{8}\\."), " at ########.");
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

std::vector<std::string> ProgramCommand(int argc, char** argv) {
  std::vector<std::string> command;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EXECUTABLE [WRAPPER...]\n", argv[0]);
    return command;
  }
  for (int i = 2; i < argc; ++i) command.push_back(argv[i]);
  command.push_back(fs::absolute(argv[1]).string());
  return command;
}

}  // namespace whole_run
