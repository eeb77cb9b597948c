// The one translation unit that compiles miniaudio, with stb_vorbis as its Ogg Vorbis decoder.
#include <stb_vorbis.h>

#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
