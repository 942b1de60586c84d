/* stb_image's implementation for the web build; the desktop links Debian's libstb instead. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
