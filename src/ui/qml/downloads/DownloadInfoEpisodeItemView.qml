import QtQuick

// One queued episode, drawn with its series book's badge, author and adult flag. Without the
// series book the content stays empty; the action icon still shows.
DownloadItemRow {
    maxLines: 0
    maxColumnWidth: 0
}
