#include "program_file.h"
