#include "player/XmlDom.h"

CXmlDom::~CXmlDom() = default;
