// The data path shared by the writer and the preview: a file's contents,
// from its record in the file, its compressed extents or its plain extents.
#pragma once

class CFileNode;
class OutputSink;
struct RecoveryJob;

// The job's location must already be the node's. Returns 0 done, 1 failed,
// 2 cancelled. Unreadable parts are added to job.unreadable; a failure of
// the source (not of the sink) is named in job.sourceFailure.
int CopyFileContents(RecoveryJob& job, CFileNode* node, OutputSink& sink);
