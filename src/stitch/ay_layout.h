// Lays out the bytes of a ZXAY/EMUL file for a description and its BIN files:
// every relative pointer within its reach, and everything that can be stored
// once stored once.
#pragma once

#include <map>
#include <string>

#include "ay/ay_image.h"
#include "common/failure.h"
#include "stitch/stitch_tune.h"

namespace stitch {

// The AY file for `tune`, whose blocks hold the bytes of `bins` (by BIN
// name; every name the tune uses is there). Blocks that name one BIN file
// share one place, and no two BIN names share one, so that taking the file
// apart again gives the same names. Refuses, naming song and block (at their
// lines in `ini_name`), a block that would run past address 65535 and a file
// whose pointers cannot all reach. With the `original` the tune was taken
// from (its songs matched), the original's own arrangement is the last
// thing tried.
common::Result<std::string> LayOutAyFile(const TStitchTune& tune,
                                         const std::map<std::string, std::string>& bins,
                                         const std::string& ini_name,
                                         const ay::TAyImage* original = nullptr);

}  // namespace stitch
