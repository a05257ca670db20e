#pragma once

// The book data a reader page asks for when it starts ("getBookData"), the same on the prompt
// and on the web-message channel but for two switches: which debug line is written, and whether
// the record's local port is first brought up to the server's current one (web messages only).

#include "viewer/window/viewer_window_context.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tindral::viewer {

enum class BookDataChannel { prompt, webMessage };

struct BookDataInputs
{
    std::optional<double> opacity; // preference "viewer_opacity"
    QString env; // the API environment name
    QString noThumbnailUrl; // the installation's image for a book without a thumbnail
    std::optional<int> currentLocalPort; // the server's "local" port now (web messages)
};

// Changes the context's record as the request does (opening location into the history; on the web
// channel the local port), then builds the object. Never throws: a failure while building puts in
// the fallback entries.
[[nodiscard]] QJsonObject buildBookData(ViewerWindowContext &context, BookDataChannel channel,
                                        const BookDataInputs &inputs);
// The reply: the object's JSON text, written to the channel's debug line as well.
[[nodiscard]] QString bookDataText(ViewerWindowContext &context, BookDataChannel channel, const BookDataInputs &inputs);

} // namespace tindral::viewer
