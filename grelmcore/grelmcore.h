/* grelmcore: the exported C interface of the Grelm CD 2002 core library.
 *
 * Every function returns 1 for success and 0 for failure unless it says otherwise; no error codes
 * or exceptions cross this boundary. Records are allocated and owned by the caller. */
#ifndef GRELMCORE_GRELMCORE_H
#define GRELMCORE_GRELMCORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GM_API __attribute__((visibility("default")))

/* One track descriptor of a table of contents. */
typedef struct TocEntry {
  uint32_t start;      /* start address, LBA */
  uint32_t length;     /* frames up to the next descriptor's start */
  uint32_t start_msf;  /* packed MSF of start + 150 */
  uint32_t length_msf; /* packed MSF of length */
  uint8_t control;     /* ADR in the high four bits, control in the low four */
  uint8_t unused[3];
} TocEntry;

/* A disc's table of contents: entries 0 to last - 1 are filled. */
typedef struct TocRecord {
  uint8_t first;
  uint8_t last;
  uint8_t unused[2];
  TocEntry entries[100];
} TocRecord;

/* What gm_info tells about an image file. */
typedef struct ImageInfo {
  char title[32];
  char maker[64];
  uint8_t year;  /* years since 1900 */
  uint8_t month; /* 0 to 11 */
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  int32_t is_protected; /* 1 when the image has a password */
  int32_t format;       /* 0 audio, 1 data, 2 video */
  int32_t compression;
  TocRecord toc; /* audio images only; zero otherwise */
} ImageInfo;

#ifdef __cplusplus
static_assert(sizeof(TocEntry) == 20, "TocEntry is 20 bytes");
static_assert(sizeof(TocRecord) == 2004, "TocRecord is 2,004 bytes");
static_assert(sizeof(ImageInfo) == 2120, "ImageInfo is 2,120 bytes");
#else
_Static_assert(sizeof(TocEntry) == 20, "TocEntry is 20 bytes");
_Static_assert(sizeof(TocRecord) == 2004, "TocRecord is 2,004 bytes");
_Static_assert(sizeof(ImageInfo) == 2120, "ImageInfo is 2,120 bytes");
#endif

/* Progress of a long job: (done, total); nonzero to go on. */
typedef int32_t (*GmProgressProc)(uint32_t done, uint32_t total);

/* Image inspection. */
GM_API int32_t gm_valid_image(const char* path, int32_t* is_protected);
GM_API int32_t gm_chkpwd(const char* path, const char* password);
GM_API int32_t gm_info(const char* path, ImageInfo* info);

/* Raw 2,352-byte sector reading of an audio image, one image per process. */
GM_API int32_t gm_open_file(const char* path);
GM_API uint32_t gm_read_file(void* buffer, uint32_t first, uint32_t count);
GM_API void gm_close_file(void);

/* Packed minute-second-frame addresses: minutes in bits 0-7, seconds 8-15, frames 16-23. */
GM_API uint32_t gm_lba_msf(uint32_t lba);
GM_API uint32_t gm_msf_lba(uint32_t msf);

/* Folder images. */
GM_API int32_t gm_mkisofs(const char* source, const char* image_path, const char* title,
                          const char* maker, const char* password, const char* volume_id,
                          GmProgressProc progress, int32_t compress);

/* Virtual drives. Letters are the upper-case letter's ASCII code ('A' = 65). gm_get_type answers
 * 0 for a virtual drive, 1 for a physical CD-ROM drive, 2 for a free letter and 3 for any other
 * drive; gm_maximum the number of letters from C to Z that are free or virtual drives. */
GM_API int32_t gm_get_type(int32_t letter);
GM_API int32_t gm_insert(int32_t letter, const char* path, int32_t open_folder);
GM_API int32_t gm_eject(int32_t letter);
GM_API int32_t gm_filled(int32_t letter);
GM_API int32_t gm_maximum(void);
GM_API int32_t gm_need(int32_t count);
GM_API int32_t gm_install(void);
GM_API int32_t gm_uninstall(void);

#ifdef __cplusplus
}
#endif

#endif /* GRELMCORE_GRELMCORE_H */
