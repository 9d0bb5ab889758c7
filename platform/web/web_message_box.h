#pragma once

// Shows every message box in the page as well (the page's message area).
void InstallWebMessageBoxSink();
