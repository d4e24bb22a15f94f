// hold_file NAME ACCESS SHARE: opens NAME as another program would, says
// "held" on standard output and keeps it open until standard input ends.
// ACCESS is r, w or rw; SHARE is what others may do meanwhile: none, r, w or rw.
#include <windows.h>

#include <cstring>

namespace {

DWORD Rights(const char* letters, DWORD read, DWORD write) {
  return (std::strchr(letters, 'r') ? read : 0) | (std::strchr(letters, 'w') ? write : 0);
}

void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
            &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const HANDLE held = CreateFileA(argv[1], Rights(argv[2], GENERIC_READ, GENERIC_WRITE),
                                  Rights(argv[3], FILE_SHARE_READ, FILE_SHARE_WRITE), nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    Say("failed\n");
    return 1;
  }
  Say("held\n");
  char ignored = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &got, nullptr) != 0 && got == 1) {
  }
  CloseHandle(held);
  return 0;
}
