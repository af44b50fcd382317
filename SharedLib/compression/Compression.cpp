#include "SharedLib/compression/Compression.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FindFile.h"
#include "host/text/Utf.h"

namespace {

constexpr DWORD kBufferSize = 4096;

TraceHandle DefaultTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

voidpf Allocate(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void Free(voidpf, voidpf address) { std::free(address); }

void InstallAllocator(z_stream& stream) {
  stream.zalloc = Allocate;
  stream.zfree = Free;
  stream.opaque = nullptr;
}

bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// True when all n bytes were written.
bool WriteAll(HANDLE output, const void* bytes, DWORD n) {
  if (n == 0) return true;
  DWORD written = 0;
  return WriteFile(output, bytes, n, &written, nullptr) && written == n;
}

// Runs deflate or inflate over the whole input; deflate's flush mode becomes Z_FINISH once the
// last input has been read. A truncated compressed input ends with inflate's Z_BUF_ERROR.
template <typename Step>
int RunStream(z_stream& stream, HANDLE input, HANDLE output, bool compressing, Step step) {
  std::unique_ptr<Bytef[]> in(new (std::nothrow) Bytef[kBufferSize]);
  std::unique_ptr<Bytef[]> out(new (std::nothrow) Bytef[kBufferSize]);
  if (!in || !out) return Z_MEM_ERROR;
  bool endOfInput = false;
  int result = Z_OK;
  stream.avail_out = kBufferSize;
  stream.next_out = out.get();
  for (;;) {
    if (stream.avail_in == 0 && !endOfInput) {
      DWORD read = 0;
      if (!ReadFile(input, in.get(), kBufferSize, &read, nullptr)) return kCompressInputError;
      endOfInput = read < kBufferSize;
      stream.next_in = in.get();
      stream.avail_in = read;
    }
    const int flush = compressing && endOfInput ? Z_FINISH : Z_NO_FLUSH;
    result = step(&stream, flush);
    if (result != Z_OK && result != Z_STREAM_END) return result;
    if (stream.avail_out == 0 || result == Z_STREAM_END) {
      if (!WriteAll(output, out.get(), kBufferSize - stream.avail_out)) return kCompressOutputError;
      stream.avail_out = kBufferSize;
      stream.next_out = out.get();
    }
    if (result == Z_STREAM_END) return Z_OK;
  }
}

bool OpenFilePair(const char* outputPath, const char* inputPath, const char* openFailure, HANDLE* output,
                  HANDLE* input) {
  // The input is opened first, so a missing input does not truncate an existing output file.
  *input = CreateFile(inputPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*input == INVALID_HANDLE_VALUE) {
    WriteTraceIfEnabled(DefaultTrace(eTraceWarning), "Cannot open input file %s", inputPath);
    return false;
  }
  *output =
      CreateFile(outputPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*output == INVALID_HANDLE_VALUE) {
    WriteTraceIfEnabled(DefaultTrace(eTraceWarning), openFailure, outputPath, static_cast<int>(GetLastError()));
    CloseHandle(*input);
    return false;
  }
  return true;
}

}  // namespace

int CompressStream(HANDLE input, HANDLE output, int level) {
  if (!IsUsable(input)) return kCompressInputError;
  if (!IsUsable(output)) return kCompressOutputError;
  z_stream stream{};
  InstallAllocator(stream);
  int result = deflateInit(&stream, level);
  if (result != Z_OK) return result;
  result = RunStream(stream, input, output, true, [](z_stream* s, int flush) { return deflate(s, flush); });
  deflateEnd(&stream);
  return result;
}

int DecompressStream(HANDLE input, HANDLE output) {
  if (!IsUsable(input)) return kCompressInputError;
  if (!IsUsable(output)) return kCompressOutputError;
  z_stream stream{};
  InstallAllocator(stream);
  int result = inflateInit(&stream);
  if (result != Z_OK) return result;
  result = RunStream(stream, input, output, false, [](z_stream* s, int flush) { return inflate(s, flush); });
  inflateEnd(&stream);
  return result;
}

bool CompressFile(const char* compressedPath, const char* inputPath) {
  HANDLE output, input;
  if (!OpenFilePair(compressedPath, inputPath, "Cannot open compressed file %s - GetLastError returned %d", &output,
                    &input)) {
    return false;
  }
  const int result = CompressStream(input, output);
  CloseHandle(input);
  CloseHandle(output);
  if (result != 0) WriteTraceIfEnabled(DefaultTrace(eTraceWarning), "Failed to compress file %s", inputPath);
  return result == 0;
}

bool DecompressFile(const char* decompressedPath, const char* inputPath) {
  HANDLE output, input;
  if (!OpenFilePair(decompressedPath, inputPath, "Cannot open decompressed file %s - GetLastError returned %d", &output,
                    &input)) {
    return false;
  }
  const int result = DecompressStream(input, output);
  CloseHandle(input);
  CloseHandle(output);
  if (result != 0) WriteTraceIfEnabled(DefaultTrace(eTraceWarning), "Failed to decompress file %s", inputPath);
  return result == 0;
}

// ---- CCompressDataStream

CCompressDataStream::CCompressDataStream(HANDLE output) : m_hOutput(output) {}

std::shared_ptr<CCompressDataStream> CCompressDataStream::Create(HANDLE output, int level) {
  if (!IsUsable(output)) return nullptr;
  std::shared_ptr<CCompressDataStream> stream(new (std::nothrow) CCompressDataStream(output));
  if (!stream) return nullptr;
  InstallAllocator(stream->m_stream);
  stream->m_nLastResult = deflateInit(&stream->m_stream, level);
  if (stream->m_nLastResult != Z_OK) return nullptr;
  stream->m_bInitialised = true;
  stream->m_stream.next_out = stream->m_abOutput;
  stream->m_stream.avail_out = sizeof stream->m_abOutput;
  return stream;
}

CCompressDataStream::~CCompressDataStream() {
  if (m_bInitialised) deflateEnd(&m_stream);
}

bool CCompressDataStream::FlushOutput() {
  const DWORD filled = static_cast<DWORD>(sizeof m_abOutput - m_stream.avail_out);
  if (!WriteAll(m_hOutput, m_abOutput, filled)) return false;
  m_stream.next_out = m_abOutput;
  m_stream.avail_out = sizeof m_abOutput;
  return true;
}

bool CCompressDataStream::Write(const void* bytes, size_t n) {
  if (m_nLastResult != Z_OK) return false;  // an earlier error or a finished stream
  const Bytef* in = static_cast<const Bytef*>(bytes);
  while (n > 0) {
    // zlib counts input in 32 bits.
    const uInt piece = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
    m_stream.next_in = const_cast<Bytef*>(in);
    m_stream.avail_in = piece;
    while (m_stream.avail_in > 0) {
      if (m_stream.avail_out == 0 && !FlushOutput()) return false;
      const int result = deflate(&m_stream, Z_NO_FLUSH);
      if (result != Z_OK) {
        m_nLastResult = result;
        return false;
      }
    }
    in += piece;
    n -= piece;
  }
  return true;
}

bool CCompressDataStream::Finish() {
  if (m_nLastResult != Z_OK && m_nLastResult != Z_STREAM_END) return false;
  m_stream.next_in = nullptr;
  m_stream.avail_in = 0;
  for (;;) {
    if (m_nLastResult == Z_STREAM_END && m_stream.avail_out == sizeof m_abOutput) return true;
    if (!FlushOutput()) return false;
    if (m_nLastResult == Z_STREAM_END) return true;
    m_nLastResult = deflate(&m_stream, Z_FINISH);
    if (m_nLastResult != Z_OK && m_nLastResult != Z_STREAM_END) return false;
  }
}

// ---- Folder archive

namespace {

// Writes one file's record. Returns 0 to go on, or the result that stops the archive.
int ArchiveFile(CCompressDataStream& stream, const std::string& folder, const std::string& name) {
  const std::string path = folder + "\\" + name;
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    WriteTraceIfEnabled(DefaultTrace(eTraceError), "FAILED to open \"%s\\%s\". error = %d", folder.c_str(),
                        name.c_str(), static_cast<int>(GetLastError()));
    return 0;
  }
  // The size comes from the open file, not the listing, and exactly that many bytes are copied:
  // a file that grew or shrank since it was listed (the live log) cannot shift later records.
  LONGLONG fileSize = 0;
  if (!GetFileSizeEx(file, &fileSize)) {
    const int error = static_cast<int>(GetLastError());
    CloseHandle(file);
    WriteTraceIfEnabled(DefaultTrace(eTraceError), "FAILED to read from \"%s\\%s\". error = %d", folder.c_str(),
                        name.c_str(), error);
    return kCompressInputError;
  }
  const DWORD size = fileSize > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(fileSize);
  const std::vector<uint8_t> nameBytes = host::Utf8ToUtf16LeBytes(name, true);
  const BYTE sizeBytes[4] = {static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), static_cast<BYTE>(size >> 16),
                             static_cast<BYTE>(size >> 24)};
  auto failedWrite = [&]() {
    CloseHandle(file);
    return stream.GetLastResult() != 0 ? stream.GetLastResult() : kCompressOutputError;
  };
  if (!stream.Write(nameBytes.data(), nameBytes.size()) || !stream.Write(sizeBytes, sizeof sizeBytes)) {
    return failedWrite();
  }
  BYTE buffer[kBufferSize];
  DWORD left = size;
  while (left > 0) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, left < kBufferSize ? left : kBufferSize, &read, nullptr)) {
      const int error = static_cast<int>(GetLastError());
      CloseHandle(file);
      WriteTraceIfEnabled(DefaultTrace(eTraceError), "FAILED to read from \"%s\\%s\". error = %d", folder.c_str(),
                          name.c_str(), error);
      return kCompressInputError;
    }
    if (read == 0) {
      // The file shrank after it was opened: zeros keep the record as long as its size says.
      WriteTraceIfEnabled(DefaultTrace(eTraceWarning), "\"%s\\%s\" ended %lu bytes early; padded with zeros",
                          folder.c_str(), name.c_str(), static_cast<unsigned long>(left));
      std::memset(buffer, 0, sizeof buffer);
      while (left > 0) {
        const DWORD piece = left < kBufferSize ? left : kBufferSize;
        if (!stream.Write(buffer, piece)) return failedWrite();
        left -= piece;
      }
      break;
    }
    if (!stream.Write(buffer, read)) return failedWrite();
    left -= read;
  }
  CloseHandle(file);
  return 0;
}

}  // namespace

int CompressFolderToFile(const char* folderPath, const char* archivePath) {
  HANDLE archive = CreateFile(archivePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (archive == INVALID_HANDLE_VALUE) return kCompressOutputError;
  int result = 0;
  {
    std::shared_ptr<CCompressDataStream> stream = CCompressDataStream::Create(archive);
    if (!stream) {
      result = Z_STREAM_ERROR;
    } else {
      const std::string folder = folderPath;
      WIN32_FIND_DATA found;
      HANDLE search = FindFirstFile((folder + "\\*.*").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
        // A folder that is missing or cannot be listed is not an empty archive.
        WriteTraceIfEnabled(DefaultTrace(eTraceError), "FAILED to open \"%s\". error = %d", folderPath,
                            static_cast<int>(GetLastError()));
        result = kCompressInputError;
      } else if (search != INVALID_HANDLE_VALUE) {
        do {
          if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // subfolders are not packed
          result = ArchiveFile(*stream, folder, found.cFileName);
        } while (result == 0 && FindNextFile(search, &found));
        FindClose(search);
      }
      if (result == 0 && !stream->Finish()) {
        result = stream->GetLastResult() != Z_OK && stream->GetLastResult() != Z_STREAM_END ? stream->GetLastResult()
                                                                                            : kCompressOutputError;
      }
    }
  }
  CloseHandle(archive);
  return result;
}
