// Parse rates of the DXF reader on a 64 MB drawing of lines, bulged polylines, arcs, text and
// inserts (one block of four lines), made by the generator below:
// - the drawing as ASCII DXF read by our reader into records, every record counted;
// - the same file read by dxflib 3.26 (Debian libdxflib-dev) into a creation interface that only
//   counts, the yardstick for the ASCII rate;
// - the same drawing as binary DXF (two-byte group codes) read by our reader; dxflib reads no
//   binary DXF.
// - the ASCII drawing read whole into a quad-tree entity store by the program's DXF reader
//   (inserts expanded, bulges as arcs, texts laid out): "entities" per second, and the heap bytes
//   the store holds per entity ("bytes_per_entity", from the allocator's count while it lives).
// - a drawing of 100,000 entities of which 5% are texts (labels of a few sizes and angles, each
//   its own words) read into an entity store, with text layouts from the shared cache and, for
//   the comparison, with every text laid out in a font of its own as before the cache.
// Bytes per second are the file's bytes; "records" counts the records delivered per second.

#include <benchmark/benchmark.h>
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <stdlib.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "NavigationEngineLib/dxf/DxfReader.h"
#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "host/file/SystemRoot.h"

namespace {

using namespace Plimvar;

constexpr size_t kTargetBytes = size_t{64} << 20;

// Writes groups as ASCII ("\r\n") or binary DXF.
class CDxfGenerator {
 public:
  explicit CDxfGenerator(bool binary) : m_bBinary(binary) {
    if (binary) m_strOut.assign("AutoCAD Binary DXF\r\n\x1a\0", 22);
  }
  void Text(int code, const char* text) {
    Code(code);
    if (m_bBinary) {
      m_strOut += text;
      m_strOut.push_back('\0');
    } else {
      m_strOut += text;
      m_strOut += "\r\n";
    }
  }
  void Double(int code, double value) {
    Code(code);
    if (m_bBinary) {
      m_strOut.append(reinterpret_cast<const char*>(&value), sizeof(value));
    } else {
      char text[32];
      m_strOut.append(text, std::snprintf(text, sizeof(text), "%.6f\r\n", value));
    }
  }
  void Int16(int code, int value) {
    Code(code);
    if (m_bBinary) {
      const int16_t v = static_cast<int16_t>(value);
      m_strOut.append(reinterpret_cast<const char*>(&v), sizeof(v));
    } else {
      m_strOut += std::to_string(value) + "\r\n";
    }
  }
  void Point(int code, double x, double y, double z) {
    Double(code, x);
    Double(code + 10, y);
    Double(code + 20, z);
  }
  size_t Size() const { return m_strOut.size(); }
  const std::string& Bytes() const { return m_strOut; }

 private:
  void Code(int code) {
    if (m_bBinary) {
      m_strOut.push_back(static_cast<char>(code & 0xff));
      m_strOut.push_back(static_cast<char>(code >> 8));
    } else {
      m_strOut += std::to_string(code) + "\r\n";
    }
  }
  bool m_bBinary;
  std::string m_strOut;
};

// The drawing: a site of repeating cells of one entity of each kind. `cells` 0 writes until the
// ASCII form reaches the target size; the number of cells written is returned through it.
std::string Drawing(bool binary, size_t& cells) {
  CDxfGenerator out(binary);
  out.Text(0, "SECTION");
  out.Text(2, "HEADER");
  out.Text(9, "$EXTMIN");
  out.Point(10, 0, 0, 0);
  out.Text(0, "ENDSEC");
  out.Text(0, "SECTION");
  out.Text(2, "BLOCKS");
  out.Text(0, "BLOCK");
  out.Text(8, "0");
  out.Text(2, "MANHOLE");
  out.Int16(70, 0);
  out.Point(10, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    out.Text(0, "LINE");
    out.Text(8, "0");
    out.Point(10, i, 0, 0);
    out.Point(11, i, 1, 0);
  }
  out.Text(0, "ENDBLK");
  out.Text(0, "ENDSEC");
  out.Text(0, "SECTION");
  out.Text(2, "ENTITIES");
  const size_t wanted = cells;
  size_t cell = 0;
  while (wanted != 0 ? cell < wanted : out.Size() < kTargetBytes) {
    const double x = 1000.0 + static_cast<double>(cell % 1000) * 7.25;
    const double y = 2000.0 + static_cast<double>(cell / 1000) * 5.5;
    out.Text(0, "LINE");
    out.Text(8, "KERB");
    out.Point(10, x, y, 101.25);
    out.Point(11, x + 5, y + 1, 101.5);
    out.Text(0, "POLYLINE");
    out.Text(8, "EDGE");
    out.Int16(66, 1);
    out.Point(10, 0, 0, 100);
    for (int v = 0; v < 4; ++v) {
      out.Text(0, "VERTEX");
      out.Text(8, "EDGE");
      out.Point(10, x + v, y + (v % 2), 0);
      out.Double(42, v % 2 == 0 ? 0.25 : -0.5);
    }
    out.Text(0, "SEQEND");
    out.Text(8, "EDGE");
    out.Text(0, "ARC");
    out.Text(8, "KERB");
    out.Point(10, x, y, 0);
    out.Double(40, 2.5);
    out.Double(50, 15);
    out.Double(51, 165);
    out.Text(0, "TEXT");
    out.Text(8, "LABELS");
    out.Point(10, x, y, 0);
    out.Double(40, 0.5);
    out.Text(1, "MH 1042 IL 99.35");
    out.Double(50, 30);
    out.Text(0, "INSERT");
    out.Text(8, "STRUCTURES");
    out.Text(2, "MANHOLE");
    out.Point(10, x + 2, y + 2, 0);
    out.Double(50, 45);
    ++cell;
  }
  out.Text(0, "ENDSEC");
  out.Text(0, "EOF");
  cells = cell;
  return out.Bytes();
}

// 100,000 entities: 95,000 lines and 5,000 texts, one text after every 19 lines.
std::string TextHeavyDrawing() {
  CDxfGenerator out(false);
  out.Text(0, "SECTION");
  out.Text(2, "ENTITIES");
  for (int i = 0; i < 100000; ++i) {
    const double x = 1000.0 + (i % 500) * 3.5, y = 2000.0 + (i / 500) * 2.25;
    if (i % 20 == 19) {
      char label[48];
      std::snprintf(label, sizeof label, "MH %d IL %.2f", 1000 + i / 20, 95.0 + (i % 997) * 0.01);
      out.Text(0, "TEXT");
      out.Text(8, "LABELS");
      out.Point(10, x, y, 0);
      out.Double(40, (i / 20) % 3 == 0 ? 0.5 : (i / 20) % 3 == 1 ? 1.0 : 2.5);
      out.Text(1, label);
      out.Double(50, (i / 20) % 7 * 15.0);
      continue;
    }
    out.Text(0, "LINE");
    out.Text(8, "KERB");
    out.Point(10, x, y, 101.25);
    out.Point(11, x + 3, y + 1, 101.5);
  }
  out.Text(0, "ENDSEC");
  out.Text(0, "EOF");
  return out.Bytes();
}

// The two files in a folder of their own, the system root while the benchmarks run.
class CBenchFiles {
 public:
  CBenchFiles() {
    char folder[] = "/tmp/quenrix-dxf-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    m_strFolder = folder;
    host::SetSystemRoot(m_strFolder);
    size_t cells = 0;
    m_nAsciiBytes = Write("drawing.dxf", Drawing(false, cells));
    m_nBinaryBytes = Write("binary.dxf", Drawing(true, cells));
    m_nTextHeavyBytes = Write("text-heavy.dxf", TextHeavyDrawing());
  }
  ~CBenchFiles() {
    std::error_code ignored;
    if (!m_strFolder.empty()) std::filesystem::remove_all(m_strFolder, ignored);
  }
  std::string Host(const char* name) const { return m_strFolder + "/" + name; }
  size_t m_nAsciiBytes = 0;
  size_t m_nBinaryBytes = 0;
  size_t m_nTextHeavyBytes = 0;

 private:
  size_t Write(const char* name, const std::string& bytes) {
    FILE* file = std::fopen(Host(name).c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return bytes.size();
  }
  std::string m_strFolder;
};

const CBenchFiles& Files() {
  static const CBenchFiles files;
  return files;
}

class CCountingReader : public CDxfReader {
 public:
  using CDxfReader::CDxfReader;
  uint64_t m_nRecords = 0;

 protected:
  void OnBlockLine(const CDxfLineEntity&) override { ++m_nRecords; }
  void OnLine(const CDxfLineEntity&, uint32_t&) override { ++m_nRecords; }
  void OnArc(const CDxfArcEntity&, uint32_t&) override { ++m_nRecords; }
  void OnPolyline(const CDxfPolylineStart&, uint32_t&) override { ++m_nRecords; }
  void OnVertex(const CDxfPolylineVertex&, uint32_t&) override { ++m_nRecords; }
  void OnSequenceEnd(const CDxfSequenceEnd&, uint32_t&) override { ++m_nRecords; }
  void OnText(const CDxfTextEntity&, uint32_t&) override { ++m_nRecords; }
  void OnInsert(const CDxfInsertEntity&, uint32_t&) override { ++m_nRecords; }
};

class CCountingAdapter : public DL_CreationAdapter {
 public:
  uint64_t m_nRecords = 0;
  void addLine(const DL_LineData&) override { ++m_nRecords; }
  void addArc(const DL_ArcData&) override { ++m_nRecords; }
  void addPolyline(const DL_PolylineData&) override { ++m_nRecords; }
  void addVertex(const DL_VertexData&) override { ++m_nRecords; }
  void endSequence() override { ++m_nRecords; }
  void addText(const DL_TextData&) override { ++m_nRecords; }
  void addInsert(const DL_InsertData&) override { ++m_nRecords; }
};

void Report(benchmark::State& state, size_t bytes, uint64_t records) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(records) * state.iterations(), benchmark::Counter::kIsRate);
}

void ReadOurs(benchmark::State& state, const char* path, size_t bytes) {
  uint64_t records = 0;
  for (auto _ : state) {
    CCountingReader reader(path, 65536, 0, 0);
    if (reader.ReadHeader() != 0 || reader.ReadSections() != 0) {
      state.SkipWithError("the DXF reader refused the drawing");
      return;
    }
    records = reader.m_nRecords;
    benchmark::DoNotOptimize(records);
  }
  Report(state, bytes, records);
}

void BM_AsciiOurs(benchmark::State& state) { ReadOurs(state, "\\drawing.dxf", Files().m_nAsciiBytes); }

void BM_BinaryOurs(benchmark::State& state) { ReadOurs(state, "\\binary.dxf", Files().m_nBinaryBytes); }

void BM_AsciiDxflib(benchmark::State& state) {
  const std::string path = Files().Host("drawing.dxf");
  uint64_t records = 0;
  for (auto _ : state) {
    CCountingAdapter adapter;
    DL_Dxf dxf;
    if (!dxf.in(path, &adapter)) {
      state.SkipWithError("dxflib refused the drawing");
      return;
    }
    records = adapter.m_nRecords;
    benchmark::DoNotOptimize(records);
  }
  Report(state, Files().m_nAsciiBytes, records);
}

void BM_AsciiIntoStore(benchmark::State& state) {
  Files();
  uint64_t entities = 0;
  double bytesPerEntity = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto store = std::make_unique<CGraphicalEntityStore>(0, false);
    CKelvorDrawingDXFReader reader(*store, "\\drawing.dxf", 4096);
    if (reader.ReadDrawingFile() != 0) {
      state.SkipWithError("the program's DXF reader refused the drawing");
      return;
    }
    entities = store->GetCount();
    state.PauseTiming();
    bytesPerEntity = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(entities);
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(Files().m_nAsciiBytes) * state.iterations());
  state.counters["entities"] =
      benchmark::Counter(static_cast<double>(entities) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes_per_entity"] = bytesPerEntity;
}

// Argument 1: text layouts from the shared cache; 0: each text laid out with a font of its own.
void BM_TextHeavyIntoStore(benchmark::State& state) {
  Files();
  CTextEntity::SetLayoutCache(state.range(0) != 0);
  uint64_t entities = 0;
  for (auto _ : state) {
    auto store = std::make_unique<CGraphicalEntityStore>(0, false);
    CKelvorDrawingDXFReader reader(*store, "\\text-heavy.dxf", 4096);
    if (reader.ReadDrawingFile() != 0) {
      state.SkipWithError("the program's DXF reader refused the drawing");
      break;
    }
    entities = store->GetCount();
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  CTextEntity::SetLayoutCache(true);
  state.SetBytesProcessed(static_cast<int64_t>(Files().m_nTextHeavyBytes) * state.iterations());
  state.counters["entities"] =
      benchmark::Counter(static_cast<double>(entities) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AsciiOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AsciiDxflib)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BinaryOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AsciiIntoStore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextHeavyIntoStore)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
