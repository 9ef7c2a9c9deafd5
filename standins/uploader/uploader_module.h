#pragma once

#include "commons/native/channel_endpoint.h"

#include <QObject>

// The uploader stand-in built as a module of its own, loaded on the first upload call the way the real
// uploader library is: its HTTP client and TLS libraries stay out of the client's start.

// Creates the uploader owned by `parent`. Its events reach the client through `toClient`: a module has
// its own copy of the channel table, so it cannot deliver them itself.
using CreateUploaderFunction = ChannelEndpoint* (*)(QObject* parent, const QString& storeAddress,
                                                    int blockPauseMs, IncomingCall toClient);

inline constexpr char kUploaderModuleName[] = "tlr_uploader_standin_module";
inline constexpr char kCreateUploaderSymbol[] = "tlr_create_uploader";
