#pragma once
// Event arguments as JSON text: they reach the page as data and never as script.
// Every unit survives exactly (quotes, backslashes, NUL, "</script>", U+2028);
// unpaired surrogates, which cannot cross into UTF-8, become U+FFFD.
#include <string>
#include <string_view>

#include "base/runtime/String.h"

void AppendJsonString(std::string& out, const WideString& text);

// ["a","b",...]
std::string EncodeJsonStringArray(const WideStringVector& texts);

// The reverse of EncodeJsonStringArray, for text from another process: a JSON array of
// strings and nothing else (blanks allowed between tokens), valid UTF-8, every escape
// of JSON, surrogate pairs whole. False, with texts cleared, for anything else or when
// it holds more than maxItems strings.
bool DecodeJsonStringArray(std::string_view text, WideStringVector& texts, std::size_t maxItems);
