#include "Kelvor/reporting/PrinterDrivers.h"

#include <algorithm>
#include <cctype>

#include "SharedLib/file/FileCE.h"
#include "devices/corrections/CommPort.h"
#include "host/comm/SerialPort.h"
#include "host/file/ShellOpen.h"
#include "host/kernel/Wait.h"

namespace reporting {

namespace {

constexpr size_t kMaxRawCharacters = 1023;

void PutLE(std::vector<BYTE>& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

// ---- The base ------------------------------------------------------------------------------------

tSerialPrinterDriverBase::tSerialPrinterDriverBase(std::string portName, DWORD baudRate, int resolution)
    : m_strPortName(std::move(portName)), m_dwBaudRate(baudRate), m_nResolution(resolution) {}

tSerialPrinterDriverBase::~tSerialPrinterDriverBase() { ClosePort(); }

void tSerialPrinterDriverBase::ClosePort() {
  if (m_pPort && m_pPort->IsOpen()) m_pPort->Close();
  m_pPort.reset();
}

bool tSerialPrinterDriverBase::IsPortOpen() const { return m_pPort && m_pPort->IsOpen(); }

void tSerialPrinterDriverBase::Pause(DWORD milliseconds) {
  if (m_pause)
    m_pause(milliseconds);
  else
    ::Sleep(milliseconds);
}

bool tSerialPrinterDriverBase::OpenPort() {
  ClosePort();
  m_pPort = std::make_shared<CCommPort>(m_strPortName);
  if (!m_pPort->Open()) return false;
  COMMTIMEOUTS timeouts{2, 0, 250, 10, 0};
  m_pPort->SetTimeouts(timeouts);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  m_pPort->GetState(&dcb);
  dcb.BaudRate = m_dwBaudRate;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.Parity = NOPARITY;
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 1;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = 0;
  m_pPort->SetState(dcb);
  m_pPort->SetBufferSizes(2048, 2048);
  m_pPort->Purge(PURGE_RXCLEAR);
  return true;
}

void tSerialPrinterDriverBase::WriteBytes(const BYTE* bytes, size_t count) {
  if (!IsPortOpen() || count == 0) return;
  DWORD written = 0;
  m_pPort->Write(bytes, static_cast<DWORD>(count), &written);
  Pause(50);
}

void tSerialPrinterDriverBase::WriteByte(BYTE byte) {
  if (!IsPortOpen()) return;
  DWORD written = 0;
  m_pPort->Write(&byte, 1, &written);
}

std::vector<BYTE> tSerialPrinterDriverBase::ParseRawBytes(const std::string& text) {
  std::string cleaned;
  for (unsigned char c : text)
    if (c != ' ' && c != ',') cleaned += static_cast<char>(std::toupper(c));
  for (size_t at = cleaned.find("ESC"); at != std::string::npos; at = cleaned.find("ESC", at))
    cleaned.replace(at, 3, "1B");
  if (cleaned.size() > kMaxRawCharacters) cleaned.resize(kMaxRawCharacters);
  std::vector<BYTE> bytes;
  int high = -1;
  for (unsigned char c : cleaned) {
    const int value = c < ':' ? c - 48 : c - 55;
    if (value < 0 || value > 15) break;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<BYTE>(high << 4 | value));
      high = -1;
    }
  }
  return bytes;
}

bool tSerialPrinterDriverBase::SendRaw(const std::string& text) {
  if (!IsPortOpen()) return false;
  for (BYTE byte : ParseRawBytes(text)) WriteByte(byte);
  return true;
}

// ---- The band ------------------------------------------------------------------------------------

tGraphicsBandBuffer::tGraphicsBandBuffer(int width, int height)
    : m_nWidth(std::max(width, 8)),
      m_nHeight(height),
      m_nBytesPerColumn(height / 8),
      m_data(static_cast<size_t>(m_nWidth) * static_cast<size_t>(height / 8)) {}

void tGraphicsBandBuffer::Clear() {
  std::fill(m_data.begin(), m_data.end(), BYTE{0});
  m_nRow = 0;
  m_nPosition = 0;
  m_nLastColumn = 0;
  m_bDots = false;
}

void tGraphicsBandBuffer::SetDot(bool on) {
  if (m_nPosition >= m_data.size()) return;
  if (on) {
    m_data[m_nPosition] |= static_cast<BYTE>(0x80 >> (m_nRow % 8));
    m_nLastColumn = std::max(m_nLastColumn, static_cast<int>(m_nPosition / static_cast<size_t>(m_nBytesPerColumn)));
    m_bDots = true;
  }
  m_nPosition += static_cast<size_t>(m_nBytesPerColumn);
}

bool tGraphicsBandBuffer::NextRow() {
  if (m_nRow < m_nHeight) {
    ++m_nRow;
    m_nPosition = static_cast<size_t>(m_nRow / 8);
  }
  return m_nRow == m_nHeight;
}

const std::vector<BYTE>& tGraphicsBandBuffer::ToRaster() {
  const int rowBytes = m_nWidth / 8;
  m_raster.assign(static_cast<size_t>(rowBytes) * 8, 0);
  for (int column = 0; column <= m_nLastColumn && column < rowBytes * 8; ++column) {
    const BYTE value = m_data[static_cast<size_t>(column * m_nBytesPerColumn)];
    for (int row = 0; row < 8; ++row)
      if (value & (0x80 >> row))
        m_raster[static_cast<size_t>(row * rowBytes + column / 8)] |= static_cast<BYTE>(0x80 >> (column % 8));
  }
  return m_raster;
}

// ---- ESC/POS -------------------------------------------------------------------------------------

tESCPOS_PrinterDriver::~tESCPOS_PrinterDriver() = default;

bool tESCPOS_PrinterDriver::Open(std::string* driverName) {
  if (driverName) *driverName = "ESCPOS";
  return OpenPort();
}

bool tESCPOS_PrinterDriver::Setup(const std::string& printerType, int* width, int* resolution) {
  m_nWidth = kWidth;
  int dpi = kResolution;
  if (printerType == "ESCPOS-SPRT-T8" || printerType == "ESCPOS-GSv00") m_mode = EBandMode::eRaster;
  if (printerType == "ESCPOS-TSP650" && m_nResolution < 0) m_nResolution = 180;
  // The band is sized from the resolution: a template can ask for 50 to 812 dots per inch.
  if (m_nResolution > 0) {
    m_nResolution = std::clamp(m_nResolution, 50, 4 * kResolution);
    m_nWidth = m_nResolution * kWidth / kResolution;
    dpi = m_nResolution;
  }
  m_pBand = std::make_unique<tGraphicsBandBuffer>(m_nWidth, m_mode == EBandMode::eRaster ? 8 : 24);
  if (width) *width = m_nWidth;
  if (resolution) *resolution = dpi;
  return true;
}

bool tESCPOS_PrinterDriver::BeginJob() {
  static const BYTE kInitialise[] = {0x1B, 0x40};
  static const BYTE kLineSpacing[] = {0x1B, 0x33, 0x00};
  WriteBytes(kInitialise, sizeof kInitialise);
  Pause(250);
  WriteBytes(kLineSpacing, sizeof kLineSpacing);
  if (m_pBand) m_pBand->Clear();
  return true;
}

void tESCPOS_PrinterDriver::NewRasterLine() {
  if (m_pBand && m_pBand->NextRow()) FlushBand();
}

bool tESCPOS_PrinterDriver::PutDot(bool on) {
  if (m_pBand) m_pBand->SetDot(on);
  return true;
}

void tESCPOS_PrinterDriver::FeedLines(int count) {
  for (int i = 0; i < count; ++i) {
    NewRasterLine();
    PutDot(false);
  }
}

void tESCPOS_PrinterDriver::FlushBand() {
  if (!m_pBand) return;
  if (m_pBand->HasContent()) {
    std::vector<BYTE> command;
    if (m_mode == EBandMode::eRaster) {
      const int rowBytes = m_pBand->GetWidth() / 8;
      command = {0x1D, 0x76, 0x30, 0x30, static_cast<BYTE>(rowBytes % 256), static_cast<BYTE>(rowBytes / 256), 8, 0};
      const std::vector<BYTE>& raster = m_pBand->ToRaster();
      command.insert(command.end(), raster.begin(), raster.end());
    } else {
      const int n = m_pBand->GetLastColumn() + 1;
      command = {0x1B, 0x2A, 0x21, static_cast<BYTE>(n % 256), static_cast<BYTE>(n / 256)};
      const std::vector<BYTE>& data = m_pBand->GetData();
      command.insert(command.end(), data.begin(), data.begin() + n * m_pBand->GetBytesPerColumn());
      command.insert(command.end(), {0x1B, 0x4A, 0x00});
    }
    WriteBytes(command.data(), command.size());
  }
  m_pBand->Clear();
}

bool tESCPOS_PrinterDriver::SendRaw(const std::string& text) {
  FlushBand();
  return tSerialPrinterDriverBase::SendRaw(text);
}

bool tESCPOS_PrinterDriver::EndJob() {
  if (m_pBand && m_pBand->HasContent()) FlushBand();
  m_pBand.reset();
  return true;
}

// ---- The bitmap file -----------------------------------------------------------------------------

tBitmapFile_PrinterDriver::~tBitmapFile_PrinterDriver() = default;

bool tBitmapFile_PrinterDriver::Open(std::string* driverName) {
  if (driverName) *driverName = "BMP";
  return true;
}

bool tBitmapFile_PrinterDriver::Setup(const std::string&, int* width, int* resolution) {
  if (width) *width = kWidth;
  if (resolution) *resolution = 203;
  m_pFile.reset();
  m_rows.clear();
  return true;
}

bool tBitmapFile_PrinterDriver::BeginJob() {
  m_pFile = std::make_unique<CFileCE>(0);
  if (!m_pFile->OpenFile(m_strFileName.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) {
    m_pFile.reset();
    return false;
  }
  std::vector<BYTE> header(62, 0);
  header[0] = 'B';
  header[1] = 'M';
  PutLE(header, 10, 62, 4);
  PutLE(header, 14, 40, 4);
  PutLE(header, 18, kBitmapWidth, 4);
  PutLE(header, 22, kBitmapWidth, 4);
  PutLE(header, 26, 1, 2);
  PutLE(header, 28, 1, 2);
  PutLE(header, 46, 2, 4);
  header[54] = header[55] = header[56] = 0xFF;
  m_pFile->Write(header.data(), static_cast<UINT>(header.size()));
  m_rows.clear();
  FeedLines(kTopMargin);
  return true;
}

void tBitmapFile_PrinterDriver::NewRasterLine() {
  if (!m_pFile || m_rows.size() >= kMaxRows) return;
  m_rows.emplace_back(kRowBytes, 0);
  m_nByte = kLeftMarginBytes;
  m_nMask = 0x80;
}

bool tBitmapFile_PrinterDriver::PutDot(bool on) {
  if (!m_pFile) return false;
  if (m_rows.empty() || m_nByte >= static_cast<size_t>(kBitmapWidth / 8)) return true;
  if (on) m_rows.back()[m_nByte] |= m_nMask;
  m_nMask = static_cast<BYTE>(m_nMask >> 1);
  if (m_nMask == 0) {
    m_nMask = 0x80;
    ++m_nByte;
  }
  return true;
}

void tBitmapFile_PrinterDriver::FeedLines(int count) {
  for (int i = 0; i < count; ++i) NewRasterLine();
}

bool tBitmapFile_PrinterDriver::SendRaw(const std::string&) { return true; }

bool tBitmapFile_PrinterDriver::EndJob() {
  if (!m_pFile) return false;
  // The format keeps its rows bottom up: the last printed row goes first.
  for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) m_pFile->Write(row->data(), kRowBytes);
  std::vector<BYTE> size(4), height(4);
  PutLE(size, 0, static_cast<uint32_t>(m_rows.size() * kRowBytes + 62), 4);
  PutLE(height, 0, static_cast<uint32_t>(m_rows.size()), 4);
  m_pFile->Seek(2, CFileCE::begin);
  m_pFile->Write(size.data(), 4);
  m_pFile->Seek(22, CFileCE::begin);
  m_pFile->Write(height.data(), 4);
  const bool closed = m_pFile->Close();
  m_pFile.reset();
  if (closed) host::ShellOpenFile(m_strFileName);
  return closed;
}

void tBitmapFile_PrinterDriver::ReleaseImage() { m_rows.clear(); }

}  // namespace reporting
