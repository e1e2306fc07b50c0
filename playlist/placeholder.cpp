// Playlist files: filled in as the playlist procedures arrive.
