// SPDX-License-Identifier: MIT
// Text recoding for the catalog tests, on each system by its own means: the
// expected texts are UTF-8, the catalog's are GBK.
#ifndef TESTS_CATALOG_RECODE_H
#define TESTS_CATALOG_RECODE_H

#include <optional>
#include <string>

enum class Charset { Utf8, Gbk, Gb2312, Big5 };

// Every recoding of the tests goes through here. Gives nothing when the input
// is not valid in `from` or holds a character that `to` lacks.
std::optional<std::string> Recode(const std::string& in, Charset from, Charset to);

#endif
