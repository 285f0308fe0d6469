// What a saver reports back: the row was stored, the saver refused it with its
// own message, or the database work failed (also told to the user).
#pragma once

enum class SaveResult { Saved, Refused, Failed };
