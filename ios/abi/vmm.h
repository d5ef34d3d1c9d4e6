/* The virtual machine manager as a port driver sees it: its device descriptor block, the system
 * control messages, and the services table the host hands over when it loads the module.
 *
 * A port driver is a shared object that exports one function, vxd_attach, which receives the
 * services table and answers its device descriptor block. Everything the driver calls on (the
 * registry, locked pages, ring-0 file I/O, IOS registration) goes through that table. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct Drp;

/* System control messages. */
enum { SYS_DYNAMIC_DEVICE_INIT = 0x1B, SYS_DYNAMIC_DEVICE_EXIT = 0x1C, W32_DEVICEIOCONTROL = 0x23 };

/* Results of a control procedure. */
enum { VXD_SUCCESS = 0, VXD_FAILURE = 1 };

/* Parameters of W32_DeviceIoControl. The handler's result is 0 for success or an error value. */
typedef struct DiocParams {
  uint32_t io_control_code;
  const void* in_buffer;
  uint32_t in_size;
  void* out_buffer;
  uint32_t out_size;
  uint32_t* bytes_returned;
} DiocParams;

/* The control procedure: a message and its parameters (DiocParams for W32_DEVICEIOCONTROL). */
typedef uint32_t (*VxdControlProc)(uint32_t message, void* params);

/* Device descriptor block. */
typedef struct Ddb {
  char name[8];
  uint16_t sdk_version;
  uint16_t device_number;
  uint8_t major_version;
  uint8_t minor_version;
  uint32_t init_order;
  VxdControlProc control_proc;
  void* reference_data;
} Ddb;

/* Registry: HKEY values, result codes and value types. */
typedef uintptr_t VmmHkey;
#define VMM_HKEY_LOCAL_MACHINE 0x80000002u
enum { VMM_ERROR_SUCCESS = 0, VMM_ERROR_FILE_NOT_FOUND = 2, VMM_ERROR_MORE_DATA = 234 };
enum { VMM_REG_SZ = 1, VMM_REG_BINARY = 3, VMM_REG_DWORD = 4 };

/* _PageAllocate. */
enum { PG_SYS = 1 };
enum { PAGEZEROINIT = 0x00000001u, PAGELOCKEDIFDP = 0x00000100u };
#define VMM_PAGE_SIZE 4096u

/* IFSMgr_Ring0_FileIO functions and their parameter block. */
enum {
  R0_OPENCREATFILE = 0xD500,
  R0_READFILE = 0xD600,
  R0_CLOSEFILE = 0xD700,
  R0_GETFILESIZE = 0xD800
};
enum { R0_ACTION_OPEN_EXISTING = 1 };

typedef struct R0FileIo {
  uint32_t handle;     /* in for read and close, out for open */
  const char* path;    /* open */
  uint16_t mode;       /* open: access and sharing, 0 = read-only, compatibility sharing */
  uint16_t attributes; /* open */
  uint8_t action;      /* open */
  uint32_t position;   /* read: file position */
  void* buffer;        /* read */
  uint32_t count;      /* read: bytes wanted; out: bytes read; size: out, the file's size */
  uint32_t error;      /* out: 0 on success */
} R0FileIo;

/* What the host hands a port driver. */
typedef struct VxdServices {
  uint32_t (*reg_open_key)(VmmHkey key, const char* subkey, VmmHkey* opened);
  uint32_t (*reg_query_value_ex)(VmmHkey key, const char* name, uint32_t* type, void* data,
                                 uint32_t* size);
  uint32_t (*reg_close_key)(VmmHkey key);
  /* Linear address of the pages, or 0. */
  void* (*page_allocate)(uint32_t pages, uint32_t type, uint32_t flags);
  void (*page_free)(void* pages);
  /* 0 on success, otherwise the error also stored in the block. */
  uint32_t (*ring0_file_io)(uint32_t function, R0FileIo* io);
  void (*ios_register)(struct Drp* drp);
} VxdServices;

/* The one export of a port driver module. */
typedef const Ddb* (*VxdAttachProc)(const VxdServices* services);
#define VXD_ATTACH_SYMBOL "vxd_attach"

#ifdef __cplusplus
}
#endif
