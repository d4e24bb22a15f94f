// The identity of a file on Windows, which every name of it shares: another
// letter case, other separators, a relative or an absolute path.
#pragma once

#include <windows.h>

#include <array>
#include <cstring>

namespace io {

struct FileIdentity {
  bool long_id = false;  // which of the two queries gave it
  ULONGLONG volume = 0;  // 0 when the system could not tell
  std::array<BYTE, 16> file{};

  // A handle inherited from the parent may not know its volume (wine says 0
  // for redirected standard output); the file id alone then decides, which
  // can refuse too much but never lets a held file be destroyed.
  bool Designates(const FileIdentity& other) const {
    return long_id == other.long_id && file == other.file &&
           (volume == 0 || other.volume == 0 || volume == other.volume);
  }
};

// Only disk files have an identity worth guarding; devices and pipes are let
// through. The long file id needs no access right, so it also serves a
// write-only handle such as redirected standard output.
inline bool IdentityOf(HANDLE handle, FileIdentity& identity) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    identity.long_id = true;
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(identity.file.data(), id.FileId.Identifier, identity.file.size());
    return true;
  }
  // Volumes and systems without long ids still have the 64-bit file index.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) return false;
  identity.long_id = false;
  identity.volume = information.dwVolumeSerialNumber;
  const ULONGLONG index = (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  std::memcpy(identity.file.data(), &index, sizeof index);
  return true;
}

}  // namespace io
