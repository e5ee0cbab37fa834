// The driver of a run.
#pragma once

#include "run_state.h"

namespace ordplan {

// Who writes the blocks of the permutation search: the block generator wherever it takes the
// case, SearchPermutations otherwise (the program), or SearchPermutations always (the
// reference that the tests compare the generator with).
enum class SearchWriter { Generator, Plain };

// Runs ordplan in the current directory: creates (or empties) ordplan.prn, reads ordplan.txt,
// writes the block of the given order, one block for every order of the jobs and the two
// summary lines, and closes both files. A failure throws RunFailure; the report then keeps
// what the caller's RunState::ReportFile.Abandon() hands over.
void Run(RunState& run, SearchWriter writer = SearchWriter::Generator);

}  // namespace ordplan
