#pragma once

// The definition of every table, grouped by concern; AppDatabase::tables() puts them in creation
// order.

#include "storage/schema/table_schema.h"

namespace tindral::storage::definitions {

// Settings
TableSchema memberInfo();
TableSchema shelfBookFilters();
TableSchema viewerSetting();
TableSchema ttsPlayer();
TableSchema preferencesDrift();

// Books and episodes
TableSchema book();
TableSchema bookBadge();
TableSchema episode();

// Reading annotations of books and episodes
TableSchema viewerDrift();
TableSchema historyDrift();
TableSchema highlightDrift();
TableSchema bookmarkDrift();
TableSchema pdfBookmarkDrift();
TableSchema episodeHistoryDrift();
TableSchema episodeBookmarkDrift();
TableSchema episodeHighlightModelDrift();

} // namespace tindral::storage::definitions
