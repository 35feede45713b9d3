#pragma once

#include <cstddef>
#include <string_view>

namespace pathwrangle {

/// True for the blanks that may stand between the words of an expression: space and tab.
inline bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

/// The first place at or after `at` in `text` that holds no blank or tab.
std::size_t skipBlanks(std::string_view text, std::size_t at);

/// Where a line's code starts: after leading blanks, a block-delete '/' and an N word.
std::size_t codeStart(std::string_view piece);

/// True for an o-word line (o100 sub, o101 repeat [5], N10 o<name> call, O #1 call): all flow
/// control, moving nothing itself; after the first, where the tool stands at a line is no
/// longer known from the lines before it in the file, since a body may run any number of
/// times, from anywhere.
bool isOWordLine(std::string_view piece);

/// Where the call of one of LinuxCNC's functions at `text[at]` ends, its name in any case and
/// its argument in brackets (SIN[30], ATAN[1]/[2], EXISTS[#<x>]): 0 when no function's name and
/// bracket stand there, npos when its brackets do not close on the line.
std::size_t functionCallEnd(std::string_view text, std::size_t at);

/// The end of the parameter or expression at `text[at]` ('#' or '['): #1, ##1, #<name>,
/// #[..], [..] with brackets nested; npos when it does not end on the line's code.
std::size_t parametricEnd(std::string_view text, std::size_t at);

}  // namespace pathwrangle
