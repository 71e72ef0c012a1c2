// SPDX-License-Identifier: MIT
// The catalog's header from a second unit, to show that every includer
// reaches the very objects the catalog library defines rather than copies of
// its own.
#include "MessageCatalog.h"

#include <array>

std::array<const void*, 5> CatalogAddressesFromOtherUnit() {
    return {TraceLevelNames, EnglishMessages, SimplifiedChineseMessages, TraditionalChineseMessages, UriSchemes};
}
