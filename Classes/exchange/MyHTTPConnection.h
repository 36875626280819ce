#pragma once
// The connection class of the Wi-Fi transfer server. For now only the process-wide upload mode
// that the server controls set; the pages, downloads and uploads come with the server.
class MyHTTPConnection {
public:
    // uploadType: 0 backup restore, 1 icon set, 2 bank file.
    static void allowHTTPPostOnServer(bool allowed, int uploadType);
    static bool isPostAllowed();
    static int postType();
};
