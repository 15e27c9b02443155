// SPDX-License-Identifier: MIT
// Generated programs for the benchmarks and the peer comparison: the same seed always gives
// the same bytes, so every run and every peer draws the same thing.
#pragma once

#include <cstdint>
#include <string>

namespace vyr::bench {

// A random program of `lines` lines (CP932, "\r\n" after each) that uses every statement:
// lines, boxes, circles, arcs, texts and remarks, and fills, each inside a box drawn just
// before it so that no fill spreads over the whole picture.
std::string MixedProgram(int lines, std::uint32_t seed = 1);
// The same mix, but one statement in ten is a PAINT or PAINT24 from a random point with no box
// drawn for it, so that most fills spread over much of the picture.
std::string SpreadingFillProgram(int lines, std::uint32_t seed = 1);
// The mix of a single run's benchmark: 40 % LINE, 15 % BOX, 15 % CIRCLE, 10 % ARC, 10 % TEXT,
// 5 % PAINT and 5 % PAINT24, the fills from random points, and nothing else.
std::string RunMixProgram(int lines, std::uint32_t seed = 1);
// Fills over large and small areas: whole-picture fills in turn, and a grid of boxes each
// filled.
std::string FillProgram(std::uint32_t seed = 1);
// Texts of 5 to 30 characters, letters and kana, all over the picture.
std::string TextProgram(int lines, std::uint32_t seed = 1);
// A program of the kind a learner writes for a class: 20 to 200 lines (the seed picks), a
// scene of boxes, lines, circles and arcs with remarks, a few fills of closed shapes (a
// sky or a ground among them), a few texts, and END.
std::string LearnerProgram(std::uint32_t seed);

}  // namespace vyr::bench
