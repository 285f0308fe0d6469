// What a saver reports back (SaveResult): saved, refused or failed, as the
// saver kit ends a save.
#pragma once

#include "data/saver_kit.h"
