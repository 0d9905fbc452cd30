#pragma once
/* The C interface of the picture library "Vistrel". The program loads the library by file name
   at run time and looks these functions up by name; nothing links against them directly. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A picture handle; 0 is no picture. Handles are never reused, so a stale handle is refused. */
typedef uintptr_t VISTREL_HDIB;

/* Decodes a BMP, JPEG, PCX or TIFF file into a picture; 0 on failure. */
typedef VISTREL_HDIB (*PFN_DIBCreateFromFile)(const char* fileName);
/* Copies a packed device-independent bitmap (header, colour table, rows) of `size` bytes. */
typedef VISTREL_HDIB (*PFN_DIBCreateFromPTR)(const void* packedDib, size_t size);
/* Frees a picture; 1 when the handle named one. */
typedef int (*PFN_DIBDelete)(VISTREL_HDIB picture);
/* A new picture of the given size, stretched from this one by nearest neighbour; 0 on failure. */
typedef VISTREL_HDIB (*PFN_DIBStretch)(VISTREL_HDIB picture, int width, int height);
/* Drawing belongs to the program's drawing surface: always 0. */
typedef int (*PFN_DIBShow)(VISTREL_HDIB picture, void* device, int x, int y, int width, int height);
/* The picture as a packed device-independent bitmap, or NULL; valid until DIBDelete. */
typedef void* (*PFN_DIBGetInfo)(VISTREL_HDIB picture);
/* Writes the picture as a BMP file; 1 on success. */
typedef int (*PFN_DIBSaveAs)(VISTREL_HDIB picture, const char* fileName);
/* The last failure of the calling thread, as text ("" when none) and as a code (0 when none). */
typedef const char* (*PFN_VistrelLastErrorMsg)(void);
typedef int (*PFN_VistrelLastError)(void);
/* When on, failures are also written to standard error; returns the previous setting. */
typedef int (*PFN_VistrelShowErrors)(int show);

enum {
  VISTREL_OK = 0,
  VISTREL_ERR_ARGUMENT = 1,
  VISTREL_ERR_DECODE = 2,
  VISTREL_ERR_HANDLE = 3,
  VISTREL_ERR_WRITE = 4,
  VISTREL_ERR_UNSUPPORTED = 5
};

#ifdef __cplusplus
}
#endif
