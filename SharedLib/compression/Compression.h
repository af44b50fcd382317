#pragma once
// Compressed files, streams and folder archives, all in zlib's stream format (so zlib's own
// uncompress reads them). Data moves through 4096-byte buffers.
//
// Folder archive: one zlib stream whose inflated content is one record per file of the folder
// (not its subfolders), in listing order:
//   name  UTF-16LE characters and a 16-bit zero
//   size  4 bytes little-endian: the number of data bytes that follow
//   data  the file's contents
// A file that cannot be opened gives no record.

#include <zlib.h>

#include <memory>
#include <string>

#include "host/win/WinTypes.h"

// Results of the stream functions besides zlib's own codes.
constexpr int kCompressInputError = -7;   // input handle missing or invalid, or a read failed
constexpr int kCompressOutputError = -8;  // output handle missing or invalid, or a write failed

// Each creates the output file anew and returns true when the whole stream was converted.
// Failures are traced at the warning level.
bool CompressFile(const char* compressedPath, const char* inputPath);
bool DecompressFile(const char* decompressedPath, const char* inputPath);

// 0 on success, kCompressInputError, kCompressOutputError, or the zlib error. The handles stay
// open.
int CompressStream(HANDLE input, HANDLE output, int level = Z_DEFAULT_COMPRESSION);
int DecompressStream(HANDLE input, HANDLE output);

// A deflate stream into an open file, fed piece by piece.
class CCompressDataStream {
 public:
  // Null when the stream cannot be set up. The handle stays the caller's.
  static std::shared_ptr<CCompressDataStream> Create(HANDLE output, int level = Z_DEFAULT_COMPRESSION);
  ~CCompressDataStream();
  CCompressDataStream(const CCompressDataStream&) = delete;
  CCompressDataStream& operator=(const CCompressDataStream&) = delete;

  // False when a write to the file is short or deflate reports an error.
  bool Write(const void* bytes, size_t n);
  // Ends the stream and writes what is left; false on a short write or a deflate error.
  bool Finish();
  // The last zlib result: 0 after set-up and while all is well, Z_STREAM_END once finished.
  int GetLastResult() const { return m_nLastResult; }

 private:
  explicit CCompressDataStream(HANDLE output);
  bool FlushOutput();

  z_stream m_stream{};
  bool m_bInitialised = false;
  HANDLE m_hOutput;
  int m_nLastResult = 0;
  Bytef m_abOutput[4096];
};

// Packs the folder's own files into the archive. Returns 0 on success; otherwise
// kCompressInputError (the folder or a file could not be read), kCompressOutputError (the archive could not
// be created or written) or the zlib error. A failed archive is left behind truncated.
int CompressFolderToFile(const char* folderPath, const char* archivePath);
