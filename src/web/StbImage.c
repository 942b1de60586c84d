/* stb_image's implementation for the web page alone, with its PNG and JPEG decoders only: the
 * desktop reads pictures through libpng and libjpeg-turbo, which the page does not have. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
