#pragma once
// Helpers of the lyric tests: parsing from text and checking a parse's invariants.

#include "CLyricParser.h"

#include <memory>
#include <string>

namespace lyrictest {

std::unique_ptr<CLyricParser> parse(const std::string &text, bool lrcx, bool singMode = false);
// Every word lies inside its line's text, words of a line tile its text in order, paragraphs
// and line indices of the queries stay in range. Reports failures through gtest.
void expectConsistent(const CLyricParser &parser);

}  // namespace lyrictest
