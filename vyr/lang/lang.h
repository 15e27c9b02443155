// SPDX-License-Identifier: MIT
// The interpreter of the drawing language: everything between a listing and its picture.
#pragma once

#include "classifier.h"
#include "codec.h"
#include "driver.h"
#include "listing.h"
#include "parser.h"
#include "primitives.h"
#include "surface.h"
#include "text.h"
#include "types.h"
