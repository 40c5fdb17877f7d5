// The engine's pools, work buffer and current area; start and shutdown.
#include "engine/work_area.h"

#include <cstdlib>

#include "engine/cdx.h"
#include "engine/ntx.h"
#include "engine/ntx_page_cache.h"
#include "engine/table.h"

namespace kovu {

namespace {
EngineState state;

// Page buffers hold an NTX page (1024 bytes) plus their bookkeeping.
constexpr int kPageBufferRecordSize = sizeof(PageBuffer);
constexpr int kIndexHandleRecordSize = sizeof(IndexHandle);
// The page pool may grow past the 64 KB of one block: an index that is written keeps
// up to its 1,024 released pages cached while the pool has room, so that appends and
// key updates find most of their pages without reading them again; 4,096 pages (about
// 4 MB) at most, shared round robin once they are all in use. It grows by 128 pages at
// a time, so that reaching its size copies it a few dozen times, not hundreds.
constexpr size_t kPagePoolMaxBytes = kPoolHeaderBytes + 4096u * sizeof(PageBuffer);
constexpr int kPagePoolGrowth = 128;
}  // namespace

EngineState& engine() { return state; }

int engine_start(int areas, int index_handles, int page_buffers, int work_buffer_size) {
  if (state.started) return 0;
  cache_forget_all();
  if (pool_create(state.areas, areas, sizeof(WorkArea), 5) != 0) return -1;
  if (pool_create(state.index_handles, index_handles, kIndexHandleRecordSize, 5) != 0 ||
      pool_create(state.page_buffers, page_buffers, kPageBufferRecordSize, kPagePoolGrowth) != 0) {
    pool_destroy(state.areas);
    pool_destroy(state.index_handles);
    return -1;
  }
  state.page_buffers.max_bytes = kPagePoolMaxBytes;
  if (work_buffer_size < 1) work_buffer_size = 1;
  state.work_buffer = owned_zeroed<unsigned char>(static_cast<size_t>(work_buffer_size));
  if (!state.work_buffer) {
    pool_destroy(state.areas);
    pool_destroy(state.index_handles);
    pool_destroy(state.page_buffers);
    return -1;
  }
  state.work_buffer_size = work_buffer_size;
  state.selected_area = -1;
  state.newest_area = -1;
  state.started = true;
  return 0;
}

void engine_shutdown() {
  if (!state.started) return;
  // Compound indexes hold their tables' areas and compiled expressions.
  cdx_close_everything();
  while (state.newest_area >= 0) {
    int area = state.selected_area >= 0 ? state.selected_area : state.newest_area;
    if (table_close(area) != 0 && table_area(area)) {
      // A close that failed still freed the area; this guard only stops a loop on a
      // broken list.
      break;
    }
  }
  state.work_buffer.reset();
  state.work_buffer_size = 0;
  pool_destroy(state.areas);
  pool_destroy(state.index_handles);
  pool_destroy(state.page_buffers);
  state.selected_area = state.newest_area = -1;
  state.started = false;
}

WorkArea* table_area(int area) {
  if (!state.started || area < 0) return nullptr;
  WorkArea* wa = pool_get<WorkArea>(state.areas, area);
  return (wa && wa->name) ? wa : nullptr;
}

}  // namespace kovu
