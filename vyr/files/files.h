// SPDX-License-Identifier: MIT
// Program files and picture files.
#pragma once

#include "names.h"
#include "picture_files.h"
#include "program_file.h"
#include "recovery.h"
#include "safe_file.h"
