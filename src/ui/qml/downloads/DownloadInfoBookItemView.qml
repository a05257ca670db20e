import QtQuick

// One queued book: title and author cut after two lines, the text column at most 350 wide.
DownloadItemRow {
    maxLines: 2
    maxColumnWidth: 350
}
