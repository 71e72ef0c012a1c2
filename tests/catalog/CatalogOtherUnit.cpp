// A second includer of the definitions header, to show that it reaches the
// very objects the catalog unit defines rather than copies of its own.
#include "BaseMgrDefs.h"

#include <array>

std::array<const void*, 5> CatalogAddressesFromOtherUnit()
{
    return {TraceLevelNames, EnglishMessages, SimplifiedChineseMessages,
            TraditionalChineseMessages, UriSchemes};
}
