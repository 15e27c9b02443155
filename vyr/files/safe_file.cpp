#include "safe_file.h"
