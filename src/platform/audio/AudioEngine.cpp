#include "AudioEngine.h"
