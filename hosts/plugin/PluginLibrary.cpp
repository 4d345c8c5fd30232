// The shared library NPVantriCtl: its exports come from the plug-in library linked in whole.
