/* grelmcore_tools: the exported C interface the suite's own programs use beyond grelmcore.h:
 * packing and unpacking images, checking their blocks and checksums, folder images, mirrors and
 * rips with the cause of a failure, the virtual drives' insert and driver set-up reports, and the
 * jobs that run mirrors, folder images, packs, rips, inserts and ejects off the caller's thread.
 *
 * As in grelmcore.h, records are plain C and owned by the caller, and a function returns 1 for
 * success and 0 for failure unless it says otherwise. A function that can tell why it failed
 * takes `reason` and `reason_size`: on failure it writes the cause there as a NUL-terminated
 * text in UTF-8, cut to fit; `reason` may be NULL (or `reason_size` 0) when the caller does not
 * want it. On success `reason` is left as it was. */
#ifndef GRELMCORE_GRELMCORE_TOOLS_H
#define GRELMCORE_GRELMCORE_TOOLS_H

#include <stdint.h>

#include "grelmcore/grelmcore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Threads and checksums of the images the library writes ---- */

/* The most threads a job may be given. */
#define GM_MAX_THREADS 256

/* The cores this process may run on (its CPU affinity), at least 1. */
GM_API uint32_t gm_available_cores(void);

/* Reads a thread count from its text: a whole number from 1 to GM_MAX_THREADS. 1 with *count
 * set, 0 (and *count untouched) for any other text. */
GM_API int32_t gm_parse_thread_count(const char* text, uint32_t* count);

/* How a job writes its image: `threads` compress its blocks (0 takes GRELM_THREADS or one per
 * available core), and `checksums` nonzero ends it with a checksum trailer (a hash of every block
 * and of all data, which gm_check_blocks compares). The functions without such settings write as
 * zero settings say. */
typedef struct GmWriteSettings {
  uint32_t threads;
  int32_t checksums;
} GmWriteSettings;

/* ---- Packing sectors and CUE/BIN discs into images ---- */

/* The header fields of a new image; NULL texts are empty, a NULL or empty password leaves the
 * image unprotected, compress nonzero compresses the blocks that get smaller. */
typedef struct GmImageFields {
  const char* title;
  const char* maker;
  const char* password;
  int32_t compress;
} GmImageFields;

/* Image formats of gm_pack_sectors, as ImageInfo.format tells them. */
#define GM_FORMAT_DATA 1
#define GM_FORMAT_VIDEO 2

/* Packs the first `size` bytes of the file at `source_path`, a whole number of 2,048-byte
 * sectors, into a new image at `image_path` of `format` (GM_FORMAT_DATA or GM_FORMAT_VIDEO).
 * Progress is (sectors packed, all sectors); an answer of 0 stops the packing, which then leaves
 * the blocks packed so far as a partial image at the path (reason "stopped"). On failure the image
 * path is otherwise left as it was and the reason is a whole sentence naming the file and the cause
 * ("cannot open SOURCE: ...", "cannot create IMAGE: ...", "cannot read SOURCE: ...", "SOURCE became
 * shorter while it was packed", "writing IMAGE failed: ..."). */
GM_API int32_t gm_pack_sectors(const char* source_path, uint64_t size, const char* image_path,
                               int32_t format, const GmImageFields* fields, GmProgressProc progress,
                               char* reason, uint32_t reason_size);

/* What gm_pack_cue found on the disc of a disc file. */
typedef struct GmCueDisc {
  uint32_t frames;      /* sectors on the disc, the lead-out */
  uint32_t tracks;      /* tracks of the disc */
  uint32_t data_tracks; /* tracks that are not audio */
} GmCueDisc;

/* Packs the disc of the disc file at `cue_path` (a CUE sheet or a cdrdao TOC file with the files
 * it names, or a raw image of 2,352-byte sectors), read as a drive reads it, into a new image at
 * `image_path` with the disc's table of contents: a disc of the single data track 1 into a data
 * image of its 2,048-byte user data, any other into an audio image of its whole frames (the
 * files' frames; a cooked data track's sectors made whole around its user data). *disc (may be
 * NULL) gets what the disc holds once it is loaded, also when the packing fails after that.
 * Progress is (sectors packed, all sectors); an answer of 0 stops the packing, which then leaves
 * the sectors packed so far as a partial image at the path (reason "stopped"). On failure the image
 * path is otherwise left as it was and the reason is a whole sentence ("cannot play CUE: ...",
 * "cannot create IMAGE: ...", "cannot read frames F to L of CUE", "writing IMAGE failed: ..."). */
GM_API int32_t gm_pack_cue(const char* cue_path, const char* image_path,
                           const GmImageFields* fields, GmProgressProc progress, GmCueDisc* disc,
                           char* reason, uint32_t reason_size);

/* ---- The blocks of an image ---- */

/* An image file opened for a walk over its blocks in index order (the index ends at its first
 * zero entry); opaque, made by gm_open_blocks and freed by gm_close_blocks. One handle is used by
 * one thread at a time. */
typedef struct GmImageBlocks GmImageBlocks;

/* The largest block a load gives: 32 audio frames of 2,352 bytes. */
#define GM_MAX_BLOCK_SIZE 75264

/* Opens the image at `path` when its header is valid (whatever its version) and its index can be
 * read. NULL otherwise; *header_valid (may be NULL) then tells whether the header was valid, so
 * that 1 means the index could not be read. */
GM_API GmImageBlocks* gm_open_blocks(const char* path, int32_t* header_valid);

/* Frees the handle and closes its file; NULL is ignored. */
GM_API void gm_close_blocks(GmImageBlocks* blocks);

/* The blocks in the index. */
GM_API uint32_t gm_block_count(const GmImageBlocks* blocks);

/* Decodes block `block` into the caller's `buffer` of `capacity` bytes (GM_MAX_BLOCK_SIZE holds
 * any block) and sets *size to its raw bytes (fewer than a full block only for the last). 0 when
 * the block cannot be read: no index entry, a failed read, a length the format forbids, corrupt
 * compressed data, a short block before the last, or a buffer too small. */
GM_API int32_t gm_load_block(GmImageBlocks* blocks, uint32_t block, void* buffer, uint32_t capacity,
                             uint32_t* size);

/* What the image holds as its checksum trailer. */
#define GM_CHECKSUMS_NONE 0
#define GM_CHECKSUMS_VALID 1
#define GM_CHECKSUMS_DAMAGED 2
/* The file ends before its last block's record: the room of a trailer is cut off with it, so
 * whether the image had one cannot be told. */
#define GM_CHECKSUMS_CUT_OFF 3

/* What gm_check_blocks found. */
typedef struct GmBlockCheck {
  uint32_t blocks;      /* blocks in the index */
  uint32_t unreadable;  /* blocks that cannot be read */
  uint32_t mismatched;  /* with a valid trailer: blocks whose hash is not the trailer's */
  int32_t checksums;    /* GM_CHECKSUMS_NONE, _VALID, _DAMAGED or _CUT_OFF */
  int32_t data_matches; /* 1 unless a valid trailer's hash of all data differs (or a block is
                           unreadable); 1 without a valid trailer */
  char damage[256];     /* GM_CHECKSUMS_DAMAGED: what is wrong with the trailer, in words */
} GmBlockCheck;

/* Called for each block that fails the check, in block order, with "unreadable" or "checksum
 * mismatch"; `context` is the caller's. */
typedef void (*GmBlockFaultProc)(uint32_t block, const char* fault, void* context);

/* Loads every block and, when the image has a valid checksum trailer, compares each block's
 * hash and the hash of all data with it. Each failing block goes to `on_fault` (may be NULL);
 * progress is (blocks checked, all blocks) after each block. 1 when the walk was done (the
 * findings in *check, whatever they are), 0 when `check` is NULL. */
GM_API int32_t gm_check_blocks(GmImageBlocks* blocks, GmBlockCheck* check,
                               GmBlockFaultProc on_fault, void* context, GmProgressProc progress);

/* Writes every block, in index order, to a new file at `output_path`, which is put in place (an
 * existing file replaced) only when every block was written and the image is complete; *bytes
 * (may be NULL) gets the bytes written. Progress is (blocks written, all blocks). On failure the
 * output path is left as it was and the reason is a whole sentence ("cannot create OUTPUT: ...",
 * "block K of IMAGE is unreadable", "writing OUTPUT failed: ...", "IMAGE is incomplete: it ..."),
 * where IMAGE is `image_name`. */
GM_API int32_t gm_unpack_blocks(GmImageBlocks* blocks, const char* image_name,
                                const char* output_path, GmProgressProc progress, uint64_t* bytes,
                                char* reason, uint32_t reason_size);

/* Whether the image at `path`, whose header was found valid, holds everything it announces: its
 * index covers the sectors of its table of contents or file system and its records reach the end
 * of the file. 1 when complete; 0 with the reason a phrase that follows the image's name ("holds
 * 64 of the 1000 sectors its file system announces"). */
GM_API int32_t gm_image_complete(const char* path, char* reason, uint32_t reason_size);

/* Whether the file at `path` is a disc of another format than the suite's images (an ISO 9660 or
 * UDF image, a raw image, a CUE sheet or cdrdao TOC file with its files, a CHD image) whose files
 * hold the whole disc and lie within a virtual drive's reach: 1 with *info as gm_info gives it
 * for the image the disc packs into (its title the file's name without extension, its date the
 * file's, no password, no compression); else 0 with the reason a whole phrase that names the
 * file ("... is none of the formats accepted: ..."). */
GM_API int32_t gm_disc_file_info(const char* path, ImageInfo* info, char* reason,
                                 uint32_t reason_size);

/* ---- Folder images, mirrors and rips, with the cause of a failure ---- */

/* How gm_make_folder_image builds the file system beyond gm_mkisofs; zero for gm_mkisofs's. */
typedef struct GmFolderImageOptions {
  int32_t keep_links;    /* symbolic links become Rock Ridge links, not copies of their targets */
  int32_t unix_modes;    /* Rock Ridge modes from the permission bits on disk */
  int32_t unique_joliet; /* names alike in their 64 Joliet characters get "~N" endings */
} GmFolderImageOptions;

/* Called for each Joliet name the build made up, with the file's path on disk and the name. */
typedef void (*GmJolietNameProc)(const char* whole_path, const char* joliet_name, void* context);

/* gm_mkisofs with `options` (may be NULL) and the cause of a failure ("stopped" when the progress
 * callback stopped it). After a successful build `on_joliet_name` (may be NULL) hears every Joliet
 * name it made up. A stopped build leaves its partial image at the path; a failed one leaves the
 * path as it was. */
GM_API int32_t gm_make_folder_image(const char* source, const char* image_path, const char* title,
                                    const char* maker, const char* password, const char* volume_id,
                                    GmProgressProc progress, int32_t compress,
                                    const GmFolderImageOptions* options,
                                    GmJolietNameProc on_joliet_name, void* context, char* reason,
                                    uint32_t reason_size);

/* gm_mirror_drive with the cause of a failure ("stopped" when the progress callback stopped it). */
GM_API int32_t gm_mirror_letter(int32_t letter, const char* image_path, const char* title,
                                const char* maker, const char* password, GmProgressProc progress,
                                int32_t compress, char* reason, uint32_t reason_size);

/* What gm_read_toc_letter answers when another program (or another job of this one) has the
 * drive open: its table of contents can be read once that one is done with the drive. */
#define GM_DRIVE_IN_USE 2

/* gm_toc_drive telling a drive in use apart: 1 with *toc filled, GM_DRIVE_IN_USE, or 0 when the
 * letter has no disc whose table of contents can be read. */
GM_API int32_t gm_read_toc_letter(int32_t letter, TocRecord* toc);

/* Fills in the SCSI address (adapter, target, LUN) and the letter of the CD-ROM drive at
 * `letter`; 0 when the letter has no drive that SCSI commands reach. */
GM_API int32_t gm_drive_of_letter(int32_t letter, DriveDescriptor* drive);

/* The titles and performers of the disc at a letter, from the sources the caller names: its
 * CD-Text (GM_TITLES_CD_TEXT), and for an attached CUE/BIN disc the TITLE and PERFORMER lines of
 * its sheet (GM_TITLES_CUE_SHEET). Each text comes from the CD-Text where it gives one, else from
 * the sheet. Opaque; made by gm_read_disc_titles and freed by gm_free_disc_titles. */
typedef struct GmDiscTitles GmDiscTitles;

#define GM_TITLES_CD_TEXT 1
#define GM_TITLES_CUE_SHEET 2

/* Reads the titles from `sources` (GM_TITLES_ flags). A handle also when no source gives a text
 * (all texts are then empty); NULL only when memory runs out. */
GM_API GmDiscTitles* gm_read_disc_titles(int32_t letter, uint32_t sources);

/* Frees the handle and its texts; NULL is ignored. */
GM_API void gm_free_disc_titles(GmDiscTitles* titles);

/* The GM_TITLES_ flags of the sources that gave texts; 0 when none did. */
GM_API uint32_t gm_title_sources(const GmDiscTitles* titles);

/* The disc's title (its album) and performer, UTF-8, "" where none is given. The texts belong to
 * the handle and stay valid until it is freed. */
GM_API const char* gm_disc_album(const GmDiscTitles* titles);
GM_API const char* gm_disc_performer(const GmDiscTitles* titles);

/* The highest track number that has a title entry (tracks without one have empty texts). */
GM_API uint32_t gm_titled_tracks(const GmDiscTitles* titles);

/* The title and performer of track `number` (from 1), UTF-8, "" where none is given (an empty
 * performer is the disc's). Valid until the handle is freed. */
GM_API const char* gm_track_title(const GmDiscTitles* titles, uint32_t number);
GM_API const char* gm_track_performer(const GmDiscTitles* titles, uint32_t number);

/* One track for gm_rip_tracks. */
typedef struct GmTrackToRip {
  uint32_t start; /* LBA */
  uint32_t frames;
  const char* path; /* the file made */
} GmTrackToRip;

/* The formats of ripped files (GmRipSettings.format). */
#define GM_RIP_FORMAT_MP3 0
#define GM_RIP_FORMAT_FLAC 1
#define GM_RIP_FORMAT_OPUS 2

/* The extension of the files of GM_RIP_FORMAT_* ("mp3", "flac", "opus"); NULL for another number.
 */
GM_API const char* gm_rip_format_extension(uint32_t format);

/* The tags of one track to rip: its number on the disc (0: none), title and performer (UTF-8;
 * NULL or "" for none, a NULL performer stands for the disc's). */
typedef struct GmTrackTags {
  uint32_t number;
  const char* title;
  const char* performer;
} GmTrackTags;

/* How gm_job_rip_disc rips beside the MP3 settings; all zero rips as gm_rip_tracks does. FLAC
 * and Opus files carry the tags as Vorbis comments; MP3 files, when `tags` is given, an ID3v2.4
 * tag written once the rip has ended, in front of the frames of each track ripped whole. A secure
 * rip reads every stretch of frames until two reads of each frame agree (at most 8 reads), with
 * the drive's C2 error pointers where it gives them; a frame no two reads agree on fails its
 * track, naming the frame, and is never encoded. The rip log tells the drive, the read offset
 * (0), the mode, the disc's freedb, AccurateRip and MusicBrainz ids and for every track read its
 * frames, CRC-32, AccurateRip v1 and v2 checksums, confirmation and suspicious positions. */
typedef struct GmRipSettings {
  uint32_t format;         /* GM_RIP_FORMAT_MP3, _FLAC or _OPUS */
  uint32_t secure;         /* nonzero: a secure rip */
  const char* album;       /* the disc's title; NULL or "" for none */
  const char* performer;   /* the disc's performer; NULL or "" for none */
  uint32_t track_count;    /* tracks on the disc, 0: not known */
  const GmTrackTags* tags; /* one per track to rip, or NULL for none */
  const char* log_path;    /* the rip log written when the rip ends; NULL for none */
} GmRipSettings;

/* Rips `count` tracks of the disc in `drive`, in order: the disc is read once and the tracks are
 * encoded on up to `threads` threads (0 takes GRELM_THREADS or one per core), each file the one
 * gm_ripper makes of that track. Progress is (frames encoded, frames of all tracks). The first
 * track that fails or is stopped ends the rip: its file and the files of later tracks already
 * begun are removed (unlike gm_ripper, which leaves its file as far as it was written), so only
 * whole tracks stay; a file the rip could not create or empty is left as it was. *ripped (may be
 * NULL) gets the tracks ripped whole, from the first on; 1 when that is all of them, else 0 with
 * the cause for track *ripped. */
GM_API int32_t gm_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks,
                             uint32_t count, const EncoderSettings* settings, uint32_t threads,
                             GmProgressProc progress, uint32_t* ripped, char* reason,
                             uint32_t reason_size);

/* ---- Virtual drives: inserting with a report, setting up the driver ---- */

/* What came of gm_insert_and_check. */
/* Nothing was sent: the driver's device cannot be opened. */
#define GM_INSERT_DRIVER_UNREACHABLE 0
/* Nothing was sent: the path does not fit the request. */
#define GM_INSERT_PATH_TOO_LONG 1
/* The driver left the drive empty. */
#define GM_INSERT_REFUSED 2
/* The drive took the image, but an eject came after. */
#define GM_INSERT_EMPTIED_SINCE 3
/* The drive took the image, but holds another one now. */
#define GM_INSERT_REPLACED_SINCE 4
/* The drive holds the image, but its folder shows no file system. */
#define GM_INSERT_FOLDER_NOT_MOUNTED 5
/* The drive holds the image, but its folder cannot be listed. */
#define GM_INSERT_FOLDER_UNREADABLE 6
/* The drive's folder shows the new medium. */
#define GM_INSERT_SHOWN 7
/* Nothing was sent: no letter A to Z, or no path. */
#define GM_INSERT_NOT_A_LETTER 8
/* Nothing was sent: the path is not UTF-8. */
#define GM_INSERT_PATH_NOT_UTF8 9

/* The report of gm_insert_and_check; texts are NUL-terminated UTF-8, cut to fit. */
typedef struct GmInsertReport {
  int32_t outcome;        /* GM_INSERT_... */
  char other_image[4096]; /* REPLACED_SINCE: the image the drive holds now */
  char folder[4096];      /* the drive's folder, empty when it has none */
  char reason[256];       /* FOLDER_UNREADABLE: why, in words */
} GmInsertReport;

/* gm_insert (a relative path is made absolute first), then a look at what the drive and its
 * folder show, so that the caller can say what came of it. 1 when the outcome is
 * GM_INSERT_SHOWN; *report is filled in either way. */
GM_API int32_t gm_insert_and_check(int32_t letter, const char* path, GmInsertReport* report);

/* Called with each step of gm_set_up_driver that failed: what and why, in words for the user. */
typedef void (*GmFailureProc)(const char* failure, void* context);

/* gm_install (remove 0) or gm_uninstall (remove nonzero), each failed step told to `on_failure`
 * (may be NULL). Every step runs whether or not the one before it worked; 1 when none failed. */
GM_API int32_t gm_set_up_driver(int32_t remove, GmFailureProc on_failure, void* context);

/* ---- Jobs: mirror, folder image, pack, rip, insert and eject off the caller's thread ---- */

/* A job: one piece of work started by a gm_job_ start function, run on a thread of its own with
 * buffers of its own, so that jobs of any kind run side by side. Its handle carries its progress,
 * a stop request and, once it has ended, its report: the outcome, the cause of a failure in words
 * (the words grelm prints for it) and the paths it wrote. Opaque; freed by
 * gm_job_free. The functions above that do the same work are this with the caller's thread
 * waiting. */
typedef struct GmJob GmJob;

/* Called on the job's thread after each progress step and once when the job has ended (its report
 * is then complete), with the caller's `context`. It may read the job and ask it to stop (a stop
 * asked during a progress call ends the job at that very step), but not free it. */
typedef void (*GmJobNotifyProc)(GmJob* job, void* context);

/* What came of a job (gm_job_outcome). */
#define GM_JOB_RUNNING 0
#define GM_JOB_DONE 1
#define GM_JOB_FAILED 2
/* Stopped at a progress step by gm_job_stop; what it leaves is told by its start function. */
#define GM_JOB_STOPPED 3

/* How far a job is: `done` of `total` (sectors, frames or blocks as its start function says) in
 * step `step` (from 0) of `steps`: a rip's step is the track the frames encoded have reached, every
 * other job has one step. */
typedef struct GmJobProgress {
  uint32_t done;
  uint32_t total;
  uint32_t step;
  uint32_t steps;
} GmJobProgress;

/* Each start function takes what the function above it in this header takes, with `notify` (may
 * be NULL) and `context`, and answers NULL only when no thread or memory was to be had. Texts and
 * records handed in are copied before it returns. */

/* gm_mirror_letter as a job; progress is in sectors. A stopped mirror leaves its partial image. */
GM_API GmJob* gm_job_mirror(int32_t letter, const char* image_path, const GmImageFields* fields,
                            const GmWriteSettings* writing, GmJobNotifyProc notify, void* context);

/* gm_make_folder_image as a job (the Joliet names it made up are in its report); progress is in
 * sectors. A stopped build leaves its partial image. */
GM_API GmJob* gm_job_folder_image(const char* source, const char* image_path,
                                  const GmImageFields* fields, const char* volume_id,
                                  const GmFolderImageOptions* options,
                                  const GmWriteSettings* writing, GmJobNotifyProc notify,
                                  void* context);

/* gm_pack_sectors as a job; progress is in sectors. */
GM_API GmJob* gm_job_pack_sectors(const char* source_path, uint64_t size, const char* image_path,
                                  int32_t format, const GmImageFields* fields,
                                  const GmWriteSettings* writing, GmJobNotifyProc notify,
                                  void* context);

/* gm_pack_cue as a job (what the sheet holds is in its report); progress is in frames. */
GM_API GmJob* gm_job_pack_cue(const char* cue_path, const char* image_path,
                              const GmImageFields* fields, const GmWriteSettings* writing,
                              GmJobNotifyProc notify, void* context);

/* gm_rip_tracks as a job; progress is in frames of all tracks. The paths written are those of the
 * tracks ripped whole, from the first on. */
GM_API GmJob* gm_job_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks,
                                uint32_t count, const EncoderSettings* settings, uint32_t threads,
                                GmJobNotifyProc notify, void* context);

/* gm_job_rip_tracks as `rip` tells (NULL: as gm_job_rip_tracks); the job fails, ripping
 * nothing, for a format it does not know, and fails with the cause ("tagging PATH failed: ...")
 * when an MP3 file cannot be tagged, every other file still tagged, or when the rip log asked for
 * cannot be written (the tracks ripped stay and are in its paths written). */
GM_API GmJob* gm_job_rip_disc(const DriveDescriptor* drive, const GmTrackToRip* tracks,
                              uint32_t count, const EncoderSettings* settings,
                              const GmRipSettings* rip, uint32_t threads, GmJobNotifyProc notify,
                              void* context);

/* gm_insert_and_check as a job: its report tells the outcome (gm_job_insert_report) and, unless
 * the drive shows the image, the cause in words. */
GM_API GmJob* gm_job_insert(int32_t letter, const char* path, GmJobNotifyProc notify,
                            void* context);

/* What came of an eject job (gm_job_detail). */
/* The virtual drive held an image and is empty now. */
#define GM_EJECT_EJECTED 0
/* The virtual drive was empty already. */
#define GM_EJECT_WAS_EMPTY 1
/* A physical CD-ROM drive: nothing was done. */
#define GM_EJECT_PHYSICAL_DRIVE 2
/* Nothing was sent: the letter is a free letter or another drive. */
#define GM_EJECT_NOT_A_DRIVE 3
/* Nothing was ejected: the driver does not answer. */
#define GM_EJECT_DRIVER_UNREACHABLE 4
/* The drive was emptied, but holds an image again: one was inserted right after. */
#define GM_EJECT_FILLED_AGAIN 5

/* gm_eject as a job that also tells what the drive holds before and after; done for
 * GM_EJECT_EJECTED, _WAS_EMPTY and _PHYSICAL_DRIVE. */
GM_API GmJob* gm_job_eject(int32_t letter, GmJobNotifyProc notify, void* context);

/* Fills in how far the job is. */
GM_API void gm_job_progress(const GmJob* job, GmJobProgress* progress);

/* Asks the job to stop at its next progress step; a job without one (insert, eject) runs to its
 * end. */
GM_API void gm_job_stop(GmJob* job);

/* Waits up to `timeout_ms` milliseconds (GM_JOB_WAIT_FOREVER for no limit, 0 to look) for the job
 * to end, its end notification included. 1 when it has ended. */
#define GM_JOB_WAIT_FOREVER 0xFFFFFFFFu
GM_API int32_t gm_job_wait(GmJob* job, uint32_t timeout_ms);

/* GM_JOB_RUNNING until the job's report is complete, then GM_JOB_DONE, _FAILED or _STOPPED. */
GM_API int32_t gm_job_outcome(const GmJob* job);

/* The cause of a failed or stopped job in words; "" while it runs or when it is done. Valid until
 * the job is freed. */
GM_API const char* gm_job_cause(const GmJob* job);

/* A kind's own outcome once the job has ended: GM_INSERT_ for an insert, GM_EJECT_ for an eject,
 * 0 for the others. */
GM_API int32_t gm_job_detail(const GmJob* job);

/* The files the ended job wrote whole (or, stopped, left partial): their number, and path `k`
 * (from 0; NULL past the end), valid until the job is freed. */
GM_API uint32_t gm_job_written_count(const GmJob* job);
GM_API const char* gm_job_written(const GmJob* job, uint32_t k);

/* The files the ended job had made and removed because they held nothing whole (a rip's
 * unfinished tracks): their number, and path `k` (from 0; NULL past the end). */
GM_API uint32_t gm_job_removed_count(const GmJob* job);
GM_API const char* gm_job_removed(const GmJob* job, uint32_t k);

/* A folder image job's made-up Joliet names: their number, and name `k` with *whole_path (may be
 * NULL) set to the file's path on disk; NULL past the end. Valid until the job is freed. */
GM_API uint32_t gm_job_joliet_name_count(const GmJob* job);
GM_API const char* gm_job_joliet_name(const GmJob* job, uint32_t k, const char** whole_path);

/* A CUE pack job's findings on its disc (zero before the sheet was loaded). */
GM_API void gm_job_cue_disc(const GmJob* job, GmCueDisc* disc);

/* An insert job's report (zero while it runs). */
GM_API void gm_job_insert_report(const GmJob* job, GmInsertReport* report);

/* Asks the job to stop, waits until it has ended and frees it; NULL is ignored. Not from the
 * job's own notify callback. */
GM_API void gm_job_free(GmJob* job);

#ifdef __cplusplus
}
#endif

#endif /* GRELMCORE_GRELMCORE_TOOLS_H */
