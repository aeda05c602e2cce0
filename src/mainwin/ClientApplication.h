#pragma once

// What the client's application object needs before its first window: its
// title, fonts that cover Chinese, and a message loop that only the main
// window ends (it hides itself on the way out).
void SetUpClientApplication();
