/*
 * Gives the DOM interface its destructor and a ReleaseRemoved that does nothing by default.
 */
#include "player/XmlDom.h"

CXmlDom::~CXmlDom() = default;

void CXmlDom::ReleaseRemoved(XmlNode) {}
