#pragma once

#include "platform/xml/XmlPlatform.h"

// The scene document's hold on Xerces-C: the holder the page layer and the browser use too.
using CXercesPlatform = CXmlPlatform;
