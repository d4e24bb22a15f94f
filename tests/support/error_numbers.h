// The error numbers tunsnip reports for refused requests: errno values from
// the POSIX build, GetLastError values from tunsnip.exe under wine; and the
// words tunstitch prints for some of them.
#pragma once

#include <cerrno>

namespace fixture {

#ifdef TUNSNIP_UNDER_WINE
inline constexpr unsigned kFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
inline constexpr unsigned kPathNotFound = 3;    // ERROR_PATH_NOT_FOUND
inline constexpr unsigned kFolderInTheWay = 5;  // ERROR_ACCESS_DENIED
inline constexpr unsigned kHeldFile = 32;       // ERROR_SHARING_VIOLATION
inline constexpr unsigned kDiskFull = 112;      // ERROR_DISK_FULL
inline constexpr unsigned kNegativeSeek = 131;  // ERROR_NEGATIVE_SEEK
inline constexpr unsigned kReaderGone = 233;    // ERROR_PIPE_NOT_CONNECTED
// What wine makes of EFBIG, a file growing past RLIMIT_FSIZE.
inline constexpr unsigned kPastSizeLimit = 31;  // ERROR_GEN_FAILURE
inline constexpr unsigned kTooLarge = 534;      // ERROR_ARITHMETIC_OVERFLOW
// The system's words for them, as the programs that print them get them.
inline constexpr const char* kFileNotFoundText = "File not found";
inline constexpr const char* kPathNotFoundText = "Path not found";
inline constexpr const char* kFolderInTheWayText = "Access denied";
inline constexpr const char* kPastSizeLimitText = "General failure";
// A control byte has no place in a Windows file name.
inline constexpr const char* kControlByteNameText = "Invalid name";
#else
inline constexpr unsigned kFileNotFound = ENOENT;
inline constexpr unsigned kPathNotFound = ENOENT;
inline constexpr unsigned kFolderInTheWay = EISDIR;
inline constexpr unsigned kHeldFile = EBUSY;
inline constexpr unsigned kDiskFull = ENOSPC;
inline constexpr unsigned kNegativeSeek = EINVAL;
inline constexpr unsigned kReaderGone = EPIPE;
inline constexpr unsigned kPastSizeLimit = EFBIG;
inline constexpr unsigned kTooLarge = EOVERFLOW;
inline constexpr const char* kFileNotFoundText = "No such file or directory";
inline constexpr const char* kPathNotFoundText = "No such file or directory";
inline constexpr const char* kFolderInTheWayText = "Is a directory";
inline constexpr const char* kPastSizeLimitText = "File too large";
inline constexpr const char* kControlByteNameText = "No such file or directory";
#endif

}  // namespace fixture
