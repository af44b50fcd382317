#pragma once
// The report printer drivers. A driver receives the printout as dots, one raster line at a time
// from the left, and turns it into ESC/POS commands for a thermal printer on a serial port
// (tESCPOS_PrinterDriver, which collects the dots of 24 lines, or 8 in raster mode, in a band
// and sends one command per band) or into the one-bit bitmap file "REPORT.BMP", which the shell
// then opens (tBitmapFile_PrinterDriver). UI thread only; the pauses block it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/file/FileCE.h"
#include "host/win/WinTypes.h"

class CCommPort;

namespace reporting {

class tSerialPrinterDriverBase {
 public:
  // resolution: dots per inch to use in place of the printer's own; not positive for none.
  tSerialPrinterDriverBase(std::string portName, DWORD baudRate, int resolution);
  virtual ~tSerialPrinterDriverBase();
  tSerialPrinterDriverBase(const tSerialPrinterDriverBase&) = delete;
  tSerialPrinterDriverBase& operator=(const tSerialPrinterDriverBase&) = delete;

  virtual bool Open(std::string* driverName) = 0;
  virtual bool Setup(const std::string& printerType, int* width, int* resolution) = 0;
  virtual bool BeginJob() = 0;
  virtual void NewRasterLine() = 0;
  virtual bool PutDot(bool on) = 0;
  virtual bool EndJob() = 0;
  virtual void FeedLines(int count) = 0;
  // Hexadecimal byte pairs ("ESC" standing for 1B, blanks and commas ignored) sent unchanged;
  // false without an open port.
  virtual bool SendRaw(const std::string& text);
  virtual bool IsBusy(DWORD /*milliseconds*/) { return false; }
  virtual void EndTestPage() {}
  virtual void ReleaseImage() {}
  // Written only while the port is open; WriteBytes pauses 50 ms afterwards.
  virtual void WriteBytes(const BYTE* bytes, size_t count);
  virtual void WriteByte(BYTE byte);

  bool OpenPort();
  const std::string& GetPortName() const { return m_strPortName; }
  DWORD GetBaudRate() const { return m_dwBaudRate; }
  int GetResolutionOverride() const { return m_nResolution; }
  bool IsPortOpen() const;

  // The pauses; tests count them instead of waiting.
  std::function<void(DWORD milliseconds)> m_pause;

  // The byte values SendRaw sends for a text.
  static std::vector<BYTE> ParseRawBytes(const std::string& text);

 protected:
  void Pause(DWORD milliseconds);
  void ClosePort();

  std::string m_strPortName;
  std::shared_ptr<CCommPort> m_pPort;
  DWORD m_dwBaudRate;
  int m_nResolution;
};

// One band of dots stored by columns: a dot of column c and row r is bit 0x80 >> (r mod 8) of
// byte c x (height / 8) + r / 8.
class tGraphicsBandBuffer {
 public:
  tGraphicsBandBuffer(int width, int height);

  void Clear();
  // Stores the next dot of the current row and moves to the next column; dots past the width
  // are dropped.
  void SetDot(bool on);
  // Starts the next row; true when the band is then full.
  bool NextRow();
  bool HasContent() const { return m_nRow > 0 || m_bDots; }
  // The rows of the band, each width / 8 bytes, most significant bit leftmost.
  const std::vector<BYTE>& ToRaster();

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBytesPerColumn() const { return m_nBytesPerColumn; }
  int GetRow() const { return m_nRow; }
  int GetLastColumn() const { return m_nLastColumn; }
  const std::vector<BYTE>& GetData() const { return m_data; }

 private:
  int m_nWidth;
  int m_nHeight;
  int m_nBytesPerColumn;
  std::vector<BYTE> m_data;
  std::vector<BYTE> m_raster;
  int m_nRow = 0;
  size_t m_nPosition = 0;
  int m_nLastColumn = 0;
  bool m_bDots = false;
};

class tESCPOS_PrinterDriver : public tSerialPrinterDriverBase {
 public:
  static constexpr int kWidth = 568;
  static constexpr int kResolution = 203;
  enum class EBandMode { eBitImage, eRaster };

  using tSerialPrinterDriverBase::tSerialPrinterDriverBase;
  ~tESCPOS_PrinterDriver() override;

  bool Open(std::string* driverName) override;
  bool Setup(const std::string& printerType, int* width, int* resolution) override;
  bool BeginJob() override;
  void NewRasterLine() override;
  bool PutDot(bool on) override;
  bool EndJob() override;
  void FeedLines(int count) override;
  bool SendRaw(const std::string& text) override;
  virtual void FlushBand();

  EBandMode GetBandMode() const { return m_mode; }
  const tGraphicsBandBuffer* GetBand() const { return m_pBand.get(); }

 private:
  int m_nWidth = kWidth;
  std::unique_ptr<tGraphicsBandBuffer> m_pBand;
  EBandMode m_mode = EBandMode::eBitImage;
};

class tBitmapFile_PrinterDriver : public tSerialPrinterDriverBase {
 public:
  static constexpr int kWidth = 568;
  static constexpr int kBitmapWidth = kWidth + 32;
  static constexpr int kRowBytes = ((kBitmapWidth + 31) / 32) * 4;
  static constexpr int kTopMargin = 8;
  static constexpr int kLeftMarginBytes = 2;
  // Rows beyond this are not kept: a printout that long is a runaway template.
  static constexpr size_t kMaxRows = 200000;

  using tSerialPrinterDriverBase::tSerialPrinterDriverBase;
  ~tBitmapFile_PrinterDriver() override;

  bool Open(std::string* driverName) override;
  bool Setup(const std::string& printerType, int* width, int* resolution) override;
  bool BeginJob() override;
  void NewRasterLine() override;
  bool PutDot(bool on) override;
  bool EndJob() override;
  void FeedLines(int count) override;
  bool SendRaw(const std::string& text) override;
  void ReleaseImage() override;

  // The file written, "REPORT.BMP" in the current folder unless a test names another.
  std::string m_strFileName = "REPORT.BMP";
  size_t GetRowCount() const { return m_rows.size(); }

 private:
  std::unique_ptr<CFileCE> m_pFile;
  std::vector<std::vector<BYTE>> m_rows;  // oldest first
  size_t m_nByte = 0;
  BYTE m_nMask = 0x80;
};

}  // namespace reporting
