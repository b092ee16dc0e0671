// The text of a search: header, one line per accepted composition, summary.
#pragma once

#include <cstdint>
#include <cstdio>

// An empty line, then the comment, the searched ranges, tolerance, mass and charge.
void print_search_header(std::FILE* out, double measured);

// The composition held in comp_elements, with its RDB, mass and deviation in mmu.
void print_candidate(std::FILE* out, double measured, double mass, float rdb);

// Found and evaluated counts with the elapsed whole seconds, then the RDB note.
void print_search_summary(std::FILE* out, std::uint64_t found, std::uint64_t evaluated, double seconds);

// The candidate lines are a build-time choice: emfind-count leaves them out.
#ifndef EMFIND_LIST_CANDIDATES
#define EMFIND_LIST_CANDIDATES 1
#endif
inline constexpr bool LIST_CANDIDATES = EMFIND_LIST_CANDIDATES != 0;
