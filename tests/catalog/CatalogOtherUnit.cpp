// SPDX-License-Identifier: MIT
// The component's definitions header as a second includer, to show that it
// reaches the very objects the catalog library defines rather than copies of
// its own.
#include "BaseMgrDefs.h"

#include <array>

std::array<const void*, 5> CatalogAddressesFromOtherUnit() {
    return {TraceLevelNames, EnglishMessages, SimplifiedChineseMessages, TraditionalChineseMessages, UriSchemes};
}
