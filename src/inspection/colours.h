// The colours of the inspection classes, as colour numbers.
#pragma once

#include "platform/colour_numbers.h"

namespace entry {

// White, the colour of a value inside its tolerance.
constexpr int kWhite = 16777215;

using colour_numbers::colour_of_number;
using colour_numbers::number_of_colour;

}  // namespace entry
