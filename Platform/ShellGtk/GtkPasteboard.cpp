/*
 * Reads and writes the display's clipboard through GDK, turning its asynchronous reads into calls
 * that return a result. A read starts in data(), which runs the GLib loop while streamOpened and
 * chunkRead gather the bytes in a shared Transfer, until that is finished or the deadline passes.
 * Writes hand GDK a text or a content provider. The thread that constructs the object is the one
 * whose calls are served.
 */
#include "Platform/ShellGtk/GtkPasteboard.h"

#include <gtk/gtk.h>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Pasteboard/TIFFCodec.h"
#include "Platform/ShellGtk/GtkMainLoop.h"

namespace platform::shell::gtk {

namespace {

const char* mimeType(std::string_view type) {
  if (type == Pasteboard::pngType) return "image/png";
  if (type == Pasteboard::tiffType) return "image/tiff";
  if (type == Pasteboard::plainTextType) return "text/plain;charset=utf-8";
  return nullptr;
}

// One transfer from the clipboard's owner. Heap-held and shared with the callbacks: a transfer abandoned at the
// deadline is cancelled, and its callbacks still find it alive.
struct Transfer {
  GCancellable* cancellable = g_cancellable_new();
  GInputStream* stream = nullptr;
  std::string bytes;
  bool pending = false;
  bool failed = false;
  bool finished = false;
  ~Transfer() {
    if (stream) g_object_unref(stream);
    g_object_unref(cancellable);
  }
};

using TransferHandle = std::shared_ptr<Transfer>;

void readNext(const TransferHandle& transfer);

// Takes back the handle that readNext() allocated, so this callback's share of the transfer is
// released on every return. An empty chunk is the end of the stream; a null one is an error or a
// cancelled read.
void chunkRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TransferHandle> handle(static_cast<TransferHandle*>(data));
  Transfer& t = **handle;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
  t.pending = false;
  if (!chunk) {
    t.failed = t.finished = true;
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  if (size == 0) {
    t.finished = true;
  } else if (t.bytes.size() + size > GtkPasteboard::maxTransferBytes) {
    // The sum is checked before appending, so bytes never passes the limit: 1024 full chunks of 64
    // KiB make exactly 64 MiB and are kept, one byte more fails the transfer.
    t.failed = t.finished = true;
  } else {
    t.bytes.append(bytes, size);
    readNext(*handle);
  }
  g_bytes_unref(chunk);
}

// Called only once the last chunk was handled, as a GInputStream allows one pending operation at a
// time.
void readNext(const TransferHandle& transfer) {
  transfer->pending = true;
  g_input_stream_read_bytes_async(transfer->stream, 64 * 1024, G_PRIORITY_DEFAULT, transfer->cancellable, chunkRead,
                                  new TransferHandle(transfer));
}

void streamOpened(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TransferHandle> handle(static_cast<TransferHandle*>(data));
  Transfer& t = **handle;
  t.pending = false;
  t.stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, nullptr);
  if (!t.stream) {
    t.failed = t.finished = true;
    return;
  }
  readNext(*handle);
}

}  // namespace

GtkPasteboard::GtkPasteboard()
    : clipboard_(gdk_display_get_clipboard(gdk_display_get_default())), mainThread_(std::this_thread::get_id()) {}

bool GtkPasteboard::installAsGeneral() {
  // The constructor asks for the default display's clipboard, so GTK has to be initialised first.
  if (!GtkMainLoop::initialize()) return false;
  Pasteboard::replaceGeneral(std::make_shared<GtkPasteboard>());
  return true;
}

bool GtkPasteboard::offers(std::string_view type) const {
  const char* mime = mimeType(type);
  if (!mime || !onMainThread()) return false;
  GdkContentFormats* formats = gdk_clipboard_get_formats(clipboard_);
  if (gdk_content_formats_contain_mime_type(formats, mime)) return true;
  // GTK names plain text either way.
  return type == plainTextType && gdk_content_formats_contain_mime_type(formats, "text/plain");
}

std::optional<std::string> GtkPasteboard::data(std::string_view type) const {
  if (!offers(type)) return std::nullopt;
  // GDK reads the list up to the first null: plain text asks for the UTF-8 form, then text/plain;
  // PNG asks for image/png alone.
  const char* mimes[] = {mimeType(type), type == plainTextType ? "text/plain" : nullptr, nullptr};
  auto transfer = std::make_shared<Transfer>();
  transfer->pending = true;
  gdk_clipboard_read_async(clipboard_, mimes, G_PRIORITY_DEFAULT, transfer->cancellable, streamOpened,
                           new TransferHandle(transfer));
  // The deadline covers opening and all chunks together. Other handlers on the loop can run before
  // this returns.
  const bool done = GtkMainLoop::runUntil([&] { return transfer->finished; }, transferTimeout);
  if (!done) {
    g_cancellable_cancel(transfer->cancellable);
    return std::nullopt;
  }
  if (transfer->failed) return std::nullopt;
  return std::move(transfer->bytes);
}

std::optional<GraphicsImage> GtkPasteboard::image() const {
  // A PNG that is missing or does not decode falls through to TIFF. Each read has a deadline of
  // its own, so the two together can wait twice as long.
  if (const auto png = data(pngType))
    if (auto image = PNGCodec::decode(*png)) return image;
  if (const auto tiff = data(tiffType)) return TIFFCodec::decode(*tiff);
  return std::nullopt;
}

bool GtkPasteboard::setString(std::string_view text) {
  if (!onMainThread()) return false;
  // A string_view need not end in a null character, which gdk_clipboard_set_text() relies on.
  const std::string copy(text);
  gdk_clipboard_set_text(clipboard_, copy.c_str());
  return true;
}

bool GtkPasteboard::setData(std::string_view type, std::string bytes) {
  if (type == plainTextType) return setString(bytes);
  const char* mime = mimeType(type);
  if (!mime || !onMainThread()) return false;
  GBytes* held = g_bytes_new(bytes.data(), bytes.size());
  GdkContentProvider* provider = gdk_content_provider_new_for_bytes(mime, held);
  // The provider keeps its own reference to the bytes, as the clipboard does to the provider
  // below.
  g_bytes_unref(held);
  const bool set = gdk_clipboard_set_content(clipboard_, provider);
  g_object_unref(provider);
  return set;
}

bool GtkPasteboard::setImage(const GraphicsImage& image) {
  if (!onMainThread()) return false;
  const auto png = PNGCodec::encode(image);
  const auto tiff = TIFFCodec::encode(image);
  // Both forms are encoded before the clipboard is touched, so if either fails what was there
  // stays.
  if (!png || !tiff) return false;
  GBytes* pngBytes = g_bytes_new(png->data(), png->size());
  GBytes* tiffBytes = g_bytes_new(tiff->data(), tiff->size());
  GdkContentProvider* providers[] = {gdk_content_provider_new_for_bytes("image/png", pngBytes),
                                     gdk_content_provider_new_for_bytes("image/tiff", tiffBytes)};
  g_bytes_unref(pngBytes);
  g_bytes_unref(tiffBytes);
  // The union takes over the references in the array, so only the union itself is released
  // afterwards.
  GdkContentProvider* provider = gdk_content_provider_new_union(providers, 2);
  const bool set = gdk_clipboard_set_content(clipboard_, provider);
  g_object_unref(provider);
  return set;
}

}  // namespace platform::shell::gtk
