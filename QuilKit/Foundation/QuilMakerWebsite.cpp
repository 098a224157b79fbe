/*
 * Gives the host of the maker's address, or the whole address text when no host can be read from
 * it.
 */
#include "QuilKit/Foundation/QuilMakerWebsite.h"

#include "QuilKit/Foundation/QuilWebAddress.h"

namespace quil::makerWebsite {

std::string host() { return webAddress::host(url).value_or(std::string(url)); }

}  // namespace quil::makerWebsite
